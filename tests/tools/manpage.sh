#!/usr/bin/env bash
# manpage.sh PROGRAM PAGE.1: the manual page says what PROGRAM --help says, word for
# word and in the same order, as man shows it to a reader. The page's own parts
# (the header and footer lines, NAME and SEE ALSO) and the headings (written
# "Options:" in the help, OPTIONS on the page) are left out of the comparison.
set -euo pipefail
program=$1
page=$2

help_words() {
  "$program" --help | sed -E '1s/^usage:[[:space:]]*//I' | grep -v -E '^[A-Z][A-Za-z ]*:$' |
    tr -s ' \t' '\n\n' | grep -v '^$'
}

# man gives headings and the header and footer at the left margin and the text
# indented; without a terminal it writes plain text.
page_words() {
  MANWIDTH=1000 LC_ALL=C MAN_KEEP_FORMATTING= man --warnings -l "$page" |
    awk '/^[^ ]/ { section = $0; next } section != "NAME" && section != "SEE ALSO"' |
    tr -s ' \t' '\n\n' | grep -v '^$'
}

warnings=$(MANWIDTH=80 LC_ALL=C man --warnings -l "$page" 2>&1 >/dev/null || true)
if [ -n "$warnings" ]; then
  echo "man reports problems in $page:"
  echo "$warnings"
  exit 1
fi
echo "Comparing $program --help (<) with $page (>):"
diff <(help_words) <(page_words)
