// Just enough JSON for the expected plots the listing generator writes:
// objects, arrays, strings without escapes beyond \" and \\, numbers, null.
#pragma once

#include <cstdlib>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace jsontest {

// A small recursive parser turns a text into a tree of Value nodes, which the tests then walk by
// key and index. The kind tells which member of a node is filled, and a fresh node is Null. Parser
// moves one position forward through the text without going back, and anything unexpected throws
// with that position.
struct Value {
    enum Kind { Null, Number, String, Array, Object } kind = Null;
    double number = 0;
    std::string text;
    std::vector<Value> items;
    std::map<std::string, Value> fields;

    // A missing key throws, as does a key asked of a node that is no object, so a gap in the
    // expected data cannot pass for an empty value.
    const Value& operator[](const std::string& key) const
    {
        const auto it = fields.find(key);
        if (it == fields.end())
            throw std::runtime_error("no field " + key);
        return it->second;
    }
    const Value& operator[](std::size_t i) const { return items.at(i); }
    // Counts array items only; an object gives 0 however many fields it has.
    std::size_t size() const { return items.size(); }
    // Items that are not strings come out as empty texts.
    std::vector<std::string> strings() const
    {
        std::vector<std::string> out;
        for (const Value& v : items)
            out.push_back(v.text);
        return out;
    }
};

class Parser {
public:
    explicit Parser(const std::string& s) : s_(s) {}
    Value parse()
    {
        Value v = value();
        space();
        // A complete value followed by anything but white space is refused.
        if (p_ != s_.size())
            fail("trailing text");
        return v;
    }

private:
    [[noreturn]] void fail(const char* what) const
    {
        throw std::runtime_error(std::string("JSON: ") + what + " at " + std::to_string(p_));
    }
    void space()
    {
        while (p_ < s_.size() && (s_[p_] == ' ' || s_[p_] == '\n' || s_[p_] == '\r' || s_[p_] == '\t'))
            ++p_;
    }
    // Skips white space first and moves past the character only on a match, so callers can try one
    // and then another.
    bool take(char c)
    {
        space();
        if (p_ < s_.size() && s_[p_] == c) {
            ++p_;
            return true;
        }
        return false;
    }
    std::string str()
    {
        if (!take('"'))
            fail("string expected");
        std::string out;
        while (p_ < s_.size() && s_[p_] != '"') {
            // Drops the backslash and keeps the next character as it is: \" gives a quote, but \n
            // would give the letter n.
            if (s_[p_] == '\\' && p_ + 1 < s_.size())
                ++p_;
            out += s_[p_++];
        }
        if (!take('"'))
            fail("unclosed string");
        return out;
    }
    Value value()
    {
        space();
        Value v;
        if (p_ >= s_.size())
            fail("value expected");
        const char c = s_[p_];
        if (c == '{') {
            ++p_;
            v.kind = Value::Object;
            // An empty object must be caught here, because the loop starts by demanding a key.
            if (take('}'))
                return v;
            do {
                const std::string key = str();
                if (!take(':'))
                    fail("':' expected");
                // A repeated key replaces the earlier value.
                v.fields[key] = value();
            } while (take(','));
            if (!take('}'))
                fail("'}' expected");
        } else if (c == '[') {
            ++p_;
            v.kind = Value::Array;
            if (take(']'))
                return v;
            do
                v.items.push_back(value());
            while (take(','));
            if (!take(']'))
                fail("']' expected");
        } else if (c == '"') {
            v.kind = Value::String;
            v.text = str();
        } else if (s_.compare(p_, 4, "null") == 0) {
            p_ += 4;
        } else {
            char* end = nullptr;
            v.kind = Value::Number;
            v.number = std::strtod(s_.c_str() + p_, &end);
            // strtod leaves end at the start when it reads no number; otherwise end marks where to
            // go on, 4 characters further for 12.5 before a comma.
            if (end == s_.c_str() + p_)
                fail("number expected");
            p_ = static_cast<std::size_t>(end - s_.c_str());
        }
        return v;
    }

    // A reference, not a copy, so the text must outlive the parser.
    const std::string& s_;
    std::size_t p_ = 0;
};

inline Value parse(const std::string& text) { return Parser(text).parse(); }

} // namespace jsontest
