#include "lib/manpage.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <sstream>

namespace {

using TLines = std::vector<std::string>;

TLines splitLines(const std::string& text) {
    TLines lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back())))
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

size_t indentOf(const std::string& line) {
    return line.find_first_not_of(' ');
}

std::string trimmed(const std::string& line) {
    const size_t start = indentOf(line);
    return start == std::string::npos ? std::string() : line.substr(start);
}

bool startsWithNoCase(const std::string& text, const std::string& prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    return true;
}

// Text for roff: a backslash is printed by \e, and every "-" is a minus sign (options
// stay typeable when copied from the page).
std::string escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\\')
            out += "\\e";
        else if (c == '-')
            out += "\\-";
        else
            out += c;
    }
    return out;
}

// One line of running text; a leading "." or "'" would be read as a request.
std::string textLine(const std::string& text) {
    const std::string line = escaped(text);
    return (!line.empty() && (line[0] == '.' || line[0] == '\'')) ? "\\&" + line : line;
}

std::string upper(std::string text) {
    for (char& c : text)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Blanks inside [...] become unbreakable, so that a line never ends inside an
// optional group of the synopsis.
std::string unbrokenGroups(const std::string& text) {
    std::string out;
    int depth = 0;
    for (char c : text) {
        depth += c == '[' ? 1 : c == ']' ? -1 : 0;
        out += (c == ' ' && depth > 0) ? std::string("\\ ") : std::string(1, c);
    }
    return out;
}

// "Options:" alone on its line: a capital, then letters and blanks, then the colon.
bool isHeading(const std::string& line) {
    if (line.size() < 2 || line.back() != ':' || !std::isupper(static_cast<unsigned char>(line[0])))
        return false;
    for (size_t i = 1; i + 1 < line.size(); ++i)
        if (!std::isalpha(static_cast<unsigned char>(line[i])) && line[i] != ' ') return false;
    return true;
}

bool isOptionLine(const std::string& line) {
    const size_t indent = indentOf(line);
    return indent != std::string::npos && indent > 0 && line[indent] == '-';
}

// An option's term: options bold, their arguments italic ("--port NAME").
std::string optionTerm(const std::string& term) {
    std::istringstream words(term);
    std::string out;
    for (std::string word; words >> word;) {
        if (!out.empty()) out += ' ';
        out += (word[0] == '-' ? "\\fB" : "\\fI") + escaped(word) + "\\fR";
    }
    return out;
}

class TWriter {
  public:
    TWriter(const TManPage& page, const TLines& lines) : m_page(page), m_lines(lines) {}

    std::string write() {
        m_out << ".TH " << upper(m_page.name) << " 1 \"\" \"Quarvel " << m_page.version
              << "\" \"Quarvel Manual\"\n"
              // Words stay whole, so an option is never split at a line's end.
              << ".nh\n.ad l\n"
              << ".SH NAME\n"
              << escaped(m_page.name) << " \\- " << escaped(m_page.summary) << "\n";
        size_t at = synopsis();
        while (at < m_lines.size()) {
            if (m_lines[at].empty())
                ++at;
            else
                at = block(at);
        }
        seeAlso();
        return m_out.str();
    }

  private:
    // The forms of "usage: ..." up to the first blank line; returns the next line.
    size_t synopsis() {
        size_t at = 0;
        if (m_lines.empty() || !startsWithNoCase(m_lines[0], "usage:")) return at;
        m_out << ".SH SYNOPSIS\n";
        std::vector<std::string> forms;
        for (; at < m_lines.size() && !m_lines[at].empty(); ++at) {
            std::string text = trimmed(m_lines[at]);
            if (at == 0) text = trimmed(text.substr(6));
            const bool newForm = at == 0 ||
                                 text.compare(0, m_page.name.size() + 1, m_page.name + " ") == 0 ||
                                 text == m_page.name;
            if (newForm)
                forms.push_back(text);
            else
                forms.back() += " " + text;
        }
        for (size_t i = 0; i < forms.size(); ++i) {
            if (i > 0) m_out << ".br\n";
            const std::string& form = forms[i];
            const bool named = form.compare(0, m_page.name.size(), m_page.name) == 0;
            const size_t rest = named ? m_page.name.size() : 0;
            m_out << "\\fB" << escaped(form.substr(0, rest)) << "\\fR"
                  << unbrokenGroups(escaped(form.substr(rest))) << "\n";
        }
        return at;
    }

    // One block of lines up to a blank line; returns the line after it.
    size_t block(size_t at) {
        while (at < m_lines.size() && !m_lines[at].empty()) {
            const std::string& line = m_lines[at];
            if (indentOf(line) == 0) {
                if (isHeading(line)) {
                    m_out << ".SH " << upper(line.substr(0, line.size() - 1)) << "\n";
                    m_inSection = true;
                    ++at;
                } else {
                    at = paragraph(at);
                }
            } else if (isOptionLine(line)) {
                at = option(at);
            } else {
                at = preformatted(at);
            }
        }
        return at;
    }

    void openSection() {
        if (!m_inSection) m_out << ".SH DESCRIPTION\n";
        m_inSection = true;
    }

    size_t paragraph(size_t at) {
        openSection();
        m_out << ".PP\n";
        for (; at < m_lines.size() && !m_lines[at].empty() && indentOf(m_lines[at]) == 0 &&
               !isHeading(m_lines[at]);
             ++at)
            m_out << textLine(m_lines[at]) << "\n";
        return at;
    }

    // "  --name ARG   description": the term ends at the first run of two blanks; the
    // description goes on over deeper indented lines that are not options themselves.
    size_t option(size_t at) {
        openSection();
        const std::string& first = m_lines[at];
        const size_t indent = indentOf(first);
        const std::string text = first.substr(indent);
        const size_t gap = text.find("  ");
        m_out << ".TP\n" << optionTerm(text.substr(0, gap)) << "\n";
        if (gap != std::string::npos) m_out << textLine(trimmed(text.substr(gap))) << "\n";
        for (++at; at < m_lines.size() && !m_lines[at].empty() && indentOf(m_lines[at]) > indent &&
                   !isOptionLine(m_lines[at]);
             ++at)
            m_out << textLine(trimmed(m_lines[at])) << "\n";
        return at;
    }

    // Indented lines that are not options: kept line by line, their common indent
    // dropped.
    size_t preformatted(size_t at) {
        openSection();
        size_t end = at, common = std::string::npos;
        for (; end < m_lines.size() && !m_lines[end].empty() && indentOf(m_lines[end]) > 0 &&
               !isOptionLine(m_lines[end]);
             ++end)
            common = std::min(common, indentOf(m_lines[end]));
        m_out << ".PP\n.RS 4\n.nf\n";
        for (; at < end; ++at)
            m_out << textLine(m_lines[at].substr(common)) << "\n";
        m_out << ".fi\n.RE\n";
        return end;
    }

    void seeAlso() {
        if (m_page.seeAlso.empty()) return;
        m_out << ".SH SEE ALSO\n";
        for (size_t i = 0; i < m_page.seeAlso.size(); ++i)
            m_out << "\\fB" << escaped(m_page.seeAlso[i]) << "\\fR(1)"
                  << (i + 1 < m_page.seeAlso.size() ? "," : "") << "\n";
    }

    const TManPage& m_page;
    const TLines& m_lines;
    std::ostringstream m_out;
    bool m_inSection = false;
};

} // namespace

std::string manPageFromHelp(const TManPage& page, const std::string& help) {
    const TLines lines = splitLines(help);
    return TWriter(page, lines).write();
}
