// JSON dump of the catalogue: well-formed, complete and faithful to the records.
#include "mod/catalog_json.h"
#include "mod/modtype.h"

#include <gtest/gtest.h>

#include <cctype>
#include <charconv>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A strict little JSON reader: enough to prove the dump parses and to walk it.
struct Value {
    enum Kind { Null, Bool, Number, String, Array, Object } kind = Null;
    double number = 0;
    std::string text;
    std::vector<Value> items;
    std::map<std::string, Value> members;

    // A lookup of an absent key returns one shared static default Value (kind Null, number 0,
    // empty text), so tests can chain lookups such as v["inputs"].items without checking that the
    // key exists.
    const Value& operator[](const std::string& key) const {
        static const Value missing;
        auto it = members.find(key);
        return it == members.end() ? missing : it->second;
    }
};

// Reader keeps only a reference to the text it is given. When a C string is passed, the temporary
// std::string lasts until the end of the full expression, which covers a call like
// Reader(bad).parseDocument(v).
class Reader {
  public:
    explicit Reader(const std::string& text) : s_(text) {}

    // A document is exactly one value followed only by whitespace, so trailing text such as "{}}"
    // makes this return false.
    bool parseDocument(Value& v) {
        if (!parse(v)) return false;
        skip();
        return pos_ == s_.size();
    }

  private:
    void skip() {
        while (pos_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[pos_])))
            ++pos_;
    }
    // Leading whitespace is skipped before the match, so callers never need to call skip() before
    // punctuation.
    bool eat(char c) {
        skip();
        if (pos_ < s_.size() && s_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }
    bool parseString(std::string& out) {
        if (!eat('"')) return false;
        while (pos_ < s_.size()) {
            char c = s_[pos_++];
            if (c == '"') return true;
            if (static_cast<unsigned char>(c) < 0x20) return false;
            if (c == '\\') {
                if (pos_ >= s_.size()) return false;
                char e = s_[pos_++];
                switch (e) {
                case '"':
                    out += '"';
                    break;
                case '\\':
                    out += '\\';
                    break;
                case '/':
                    out += '/';
                    break;
                case 'n':
                    out += '\n';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'b':
                    out += '\b';
                    break;
                case 'f':
                    out += '\f';
                    break;
                case 'u':
                    if (pos_ + 4 > s_.size()) return false;
                    out += '?';
                    pos_ += 4;
                    break;
                default:
                    return false;
                }
            } else {
                out += c;
            }
        }
        return false;
    }
    // Dispatches on the first non-space character. Objects and arrays recurse into parse for each
    // element, and on any failure the whole document is rejected.
    bool parse(Value& v) {
        skip();
        if (pos_ >= s_.size()) return false;
        const char c = s_[pos_];
        if (c == '{') {
            ++pos_;
            v.kind = Value::Object;
            if (eat('}')) return true;
            do {
                std::string key;
                skip();
                if (!parseString(key) || !eat(':')) return false;
                // The key is checked before members[key] runs, because that operator would create
                // the entry and hide the duplicate.
                if (v.members.count(key)) return false; // duplicate key
                if (!parse(v.members[key])) return false;
            } while (eat(','));
            return eat('}');
        }
        if (c == '[') {
            ++pos_;
            v.kind = Value::Array;
            if (eat(']')) return true;
            // The same comma rule holds for arrays: "[1 2]" ends the loop after 1, and eat(']')
            // then fails on '2'.
            do {
                v.items.emplace_back();
                if (!parse(v.items.back())) return false;
            } while (eat(','));
            return eat(']');
        }
        if (c == '"') {
            v.kind = Value::String;
            return parseString(v.text);
        }
        // Literals are matched as prefixes, and only the kind is recorded, so true and false both
        // become Bool with no stored value.
        for (const char* word : {"true", "false", "null"}) {
            const std::string w(word);
            if (s_.compare(pos_, w.size(), w) == 0) {
                pos_ += w.size();
                v.kind = w == "null" ? Value::Null : Value::Bool;
                return true;
            }
        }
        // Numbers: JSON grammar (no leading '+', no bare '.', no nan/inf).
        const size_t start = pos_;
        if (s_[pos_] == '-') ++pos_;
        if (pos_ >= s_.size() || !std::isdigit(static_cast<unsigned char>(s_[pos_]))) return false;
        // The scan is deliberately loose, and from_chars must then consume exactly the scanned
        // span. For example "-2.5e3" reads as -2500, while "1-2" stops at '-' and is rejected.
        // "nan" already fails the digit check above.
        while (pos_ < s_.size() &&
               (std::isdigit(static_cast<unsigned char>(s_[pos_])) || s_[pos_] == '.' ||
                s_[pos_] == 'e' || s_[pos_] == 'E' || s_[pos_] == '-' || s_[pos_] == '+'))
            ++pos_;
        v.kind = Value::Number;
        const auto r = std::from_chars(s_.data() + start, s_.data() + pos_, v.number);
        return r.ec == std::errc() && r.ptr == s_.data() + pos_;
    }

    const std::string& s_;
    size_t pos_ = 0;
};

// A parse failure is only an EXPECT, so the partly filled doc is still returned. Later ASSERTs on
// its kind and sizes then stop the test.
Value dumpCatalog() {
    std::ostringstream out;
    writeCatalogJson(out);
    const std::string text = out.str();
    Value doc;
    EXPECT_TRUE(Reader(text).parseDocument(doc)) << "dump is not valid JSON";
    return doc;
}

// The ASSERTs return from this helper only. They guarantee both item vectors are long enough
// before the loops below index them.
void expectMatches(const Value& v, const KModType& t) {
    EXPECT_EQ(v["name"].text, t.name);
    EXPECT_EQ(v["help"].number, t.helpContext);
    EXPECT_EQ(v["panelKind"].number, t.panelKind);
    EXPECT_EQ(v["eventOutputs"].number, t.eventOutputs);
    EXPECT_EQ(v["inputPointers"].number, t.inputPointers);
    EXPECT_EQ(v["stateWords"].number, t.stateWords);
    EXPECT_EQ(v["mono"].number, t.mono);
    EXPECT_EQ(v["voiceSelectable"].number, t.voiceSelectable);
    EXPECT_EQ(v["description"].text, t.desc);
    ASSERT_EQ(v["inputCount"].number, t.inputs->count);
    ASSERT_EQ(v["outputCount"].number, t.outputs->count);
    ASSERT_EQ(v["inputs"].items.size(), static_cast<size_t>(t.inputs->count));
    ASSERT_EQ(v["outputs"].items.size(), static_cast<size_t>(t.outputs->count));
    for (int32_t i = 0; i < t.inputs->count; ++i) {
        const Value& p = v["inputs"].items[i];
        const KInSlot& s = t.inputs->slots[i];
        EXPECT_EQ(p["label"].text, s.label);
        EXPECT_EQ(p["longLabel"].text, s.longLabel);
        EXPECT_EQ(p["kind"].number, s.kind);
        EXPECT_EQ(p["index"].number, s.index);
        // Written in the shortest form that reads back as the same float.
        EXPECT_EQ(static_cast<float>(p["min"].number), s.min);
        EXPECT_EQ(static_cast<float>(p["max"].number), s.max);
        EXPECT_EQ(static_cast<float>(p["step"].number), s.step);
        EXPECT_EQ(static_cast<float>(p["default"].number), s.def);
        EXPECT_EQ(p["controlStyle"].number, s.ctrlStyle);
    }
    for (int32_t i = 0; i < t.outputs->count; ++i) {
        const Value& p = v["outputs"].items[i];
        EXPECT_EQ(p["label"].text, t.outputs->slots[i].label);
        EXPECT_EQ(p["kind"].number, t.outputs->slots[i].kind);
        EXPECT_EQ(p["index"].number, t.outputs->slots[i].index);
    }
}

TEST(CatalogJson, DumpIsValidAndListsEveryPair) {
    const Value doc = dumpCatalog();
    ASSERT_EQ(doc.kind, Value::Object);
    // The expected count is fixed here, so adding or removing fixed records must update this
    // number.
    EXPECT_EQ(doc["fixedRecords"].number, 233);
    int32_t count = 0;
    // modTypeEntries fills count and returns the table. The dump must list the entries in this
    // same order, since index i is compared with index i.
    const KModTypeEntry* entries = modTypeEntries(&count);
    const Value& types = doc["types"];
    ASSERT_EQ(types.kind, Value::Array);
    ASSERT_EQ(types.items.size(), static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        const Value& v = types.items[i];
        // Each failure is tagged with the group.type pair it came from.
        SCOPED_TRACE(std::to_string(entries[i].group) + "." + std::to_string(entries[i].type));
        EXPECT_EQ(v["group"].number, entries[i].group);
        EXPECT_EQ(v["type"].number, entries[i].type);
        expectMatches(v, *entries[i].record);
    }
}

TEST(CatalogJson, DumpHoldsThePortDependentRecords) {
    const Value doc = dumpCatalog();
    const Value& ports = doc["portDependent"];
    // The four records are expected in this order: audio out with 1, 2 and 8 channels, then audio
    // in with 2.
    ASSERT_EQ(ports.items.size(), 4u);
    struct Case {
        int32_t type;
        int32_t channels;
        const KModType* record;
    };
    const Case cases[] = {{114, 1, audioOutModType(1)},
                          {114, 2, audioOutModType(2)},
                          {114, 8, audioOutModType(8)},
                          {113, 2, audioInModType()}};
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ports.items[i]["type"].number, cases[i].type);
        EXPECT_EQ(ports.items[i]["channels"].number, cases[i].channels);
        expectMatches(ports.items[i], *cases[i].record);
    }
}

// Each broken input breaks one rule, in order: unclosed object, trailing comma, missing comma,
// missing colon, unterminated string, trailing text, nan, duplicate key, raw control byte.
TEST(CatalogJson, ReaderRejectsBrokenStructure) {
    // The reader must be strict for the tests above to mean anything.
    for (const char* bad : {"{", "{\"a\":1,}", "[1 2]", "{\"a\" 1}", "\"x", "{}}", "[nan]",
                            "{\"a\":1,\"a\":2}", "[\"\x01\"]"}) {
        Value v;
        EXPECT_FALSE(Reader(bad).parseDocument(v)) << bad;
    }
    Value v;
    // A positive case with nesting, an exponent, an escaped quote and null shows the reader is not
    // simply rejecting everything.
    EXPECT_TRUE(Reader("{\"a\":[1,-2.5e3,\"q\\\"\"],\"b\":null}").parseDocument(v));
}

} // namespace
