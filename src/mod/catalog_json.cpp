/*
 * Writes the module type catalogue to a stream as one JSON object. writeCatalogJson walks the
 * fixed table from modTypeEntries, then four port-dependent records built for 1, 2 and 8 output
 * channels and a 2-channel input. For each record, the caller writes the opening brace and first
 * fields, and writeRecordBody appends the shared fields and closes the object. writeString and
 * writeFloat do the escaping and number formatting for every string and float field.
 */
#include "mod/catalog_json.h"

#include "mod/modtype.h"

#include <charconv>
#include <cstdio>
#include <ostream>

namespace {

// A null text is written as an empty JSON string.
void writeString(std::ostream& out, const char* text) {
    out << '"';
    for (const char* p = text ? text : ""; *p; ++p) {
        // The cast keeps bytes of 0x80 and above positive, so they skip the control-character
        // branch and pass through unchanged.
        const unsigned char c = static_cast<unsigned char>(*p);
        switch (c) {
        case '"':
            out << "\\\"";
            break;
        case '\\':
            out << "\\\\";
            break;
        case '\n':
            out << "\\n";
            break;
        case '\r':
            out << "\\r";
            break;
        case '\t':
            out << "\\t";
            break;
        default:
            if (c < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out << buf;
            } else {
                out << *p;
            }
        }
    }
    out << '"';
}

// Shortest text that reads back as the same float.
void writeFloat(std::ostream& out, float value) {
    char buf[32];
    // to_chars without a format gives the shortest round-trip form, so 0.1f is written as 0.1. The
    // 32-byte buffer holds any float written this way.
    const auto result = std::to_chars(buf, buf + sizeof buf, value);
    out.write(buf, result.ptr - buf);
}

void writeInput(std::ostream& out, const KInSlot& s) {
    out << "{\"label\":";
    writeString(out, s.label);
    out << ",\"longLabel\":";
    writeString(out, s.longLabel);
    out << ",\"kind\":" << s.kind << ",\"index\":" << s.index << ",\"min\":";
    writeFloat(out, s.min);
    out << ",\"max\":";
    writeFloat(out, s.max);
    out << ",\"step\":";
    writeFloat(out, s.step);
    out << ",\"default\":";
    writeFloat(out, s.def);
    out << ",\"controlStyle\":" << s.ctrlStyle << ",\"reserved\":";
    writeFloat(out, s.reserved);
    out << ",\"labelEditable\":" << s.labelEditable << ",\"descriptionEditable\":" << s.descEditable
        << ",\"description\":";
    writeString(out, s.desc);
    out << '}';
}

void writeOutput(std::ostream& out, const KOutSlot& s) {
    out << "{\"label\":";
    writeString(out, s.label);
    out << ",\"kind\":" << s.kind << ",\"index\":" << s.index
        << ",\"labelEditable\":" << s.labelEditable << ",\"descriptionEditable\":" << s.descEditable
        << ",\"description\":";
    writeString(out, s.desc);
    out << '}';
}

// The body starts with a comma, so the caller must already have opened the object and written at
// least one field. The closing "]}" ends that object.
void writeRecordBody(std::ostream& out, const KModType& t) {
    out << ",\"name\":";
    writeString(out, t.name);
    out << ",\"nameEditable\":" << t.nameEditable << ",\"help\":" << t.helpContext
        << ",\"panelKind\":" << t.panelKind << ",\"eventOutputs\":" << t.eventOutputs
        << ",\"inputPointers\":" << t.inputPointers << ",\"stateWords\":" << t.stateWords
        << ",\"mono\":" << t.mono << ",\"voiceSelectable\":" << t.voiceSelectable
        << ",\"valid\":" << t.valid << ",\"descriptionEditable\":" << t.descEditable
        << ",\"description\":";
    writeString(out, t.desc);
    // Counts are written before each array, so a reader can check them against the array lengths.
    out << ",\"inputCount\":" << t.inputs->count << ",\"inputs\":[";
    for (int32_t i = 0; i < t.inputs->count; ++i) {
        if (i) out << ',';
        out << "\n      ";
        writeInput(out, t.inputs->slots[i]);
    }
    out << "],\"outputCount\":" << t.outputs->count << ",\"outputs\":[";
    for (int32_t i = 0; i < t.outputs->count; ++i) {
        if (i) out << ',';
        out << "\n      ";
        writeOutput(out, t.outputs->slots[i]);
    }
    out << "]}";
}

} // namespace

void writeCatalogJson(std::ostream& out) {
    int32_t count = 0;
    const KModTypeEntry* entries = modTypeEntries(&count);
    // The fixed record count comes from fixedModTypeCount and may differ from the number of listed
    // pairs written below.
    out << "{\"fixedRecords\":" << fixedModTypeCount() << ",\n\"types\":[";
    for (int32_t i = 0; i < count; ++i) {
        // A comma goes before every entry except the first, which keeps the array valid JSON.
        out << (i ? ",\n  " : "\n  ") << "{\"group\":" << entries[i].group
            << ",\"type\":" << entries[i].type;
        writeRecordBody(out, *entries[i].record);
    }
    out << "],\n\"portDependent\":[";
    struct PortRecord {
        int32_t type;
        int32_t channels;
        const KModType* record;
    };
    // Type 114 appears three times, once per channel count. Each item carries a "channels" field
    // so the items can be told apart.
    const PortRecord ports[] = {{114, 1, audioOutModType(1)},
                                {114, 2, audioOutModType(2)},
                                {114, 8, audioOutModType(8)},
                                {113, 2, audioInModType()}};
    // The first flag keeps the leading comma off the first port item.
    bool first = true;
    for (const PortRecord& p : ports) {
        out << (first ? "\n  " : ",\n  ") << "{\"group\":0,\"type\":" << p.type
            << ",\"channels\":" << p.channels;
        writeRecordBody(out, *p.record);
        first = false;
    }
    out << "]}\n";
}
