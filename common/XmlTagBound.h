#pragma once
// The most attributes one element of an XML document may carry, checked in
// one pass over its bytes before an XML reader sees them: the reader's own
// check for repeated attribute names compares each attribute with every one
// before it, so an element of many attributes costs the square of their
// number. Elements written in a document type's entity values count too, as
// the reader puts them in where the entity is used.
#include <optional>
#include <string_view>

namespace common {

struct CrowdedXmlTag {
    long long line = 0; // 1-based line of the tag's "<"
    long long attributes = 0; // how many it has, counted up to one past the bound
};

// The bound the program's XML readers set: no element of its XML forms
// holds more than a few dozen attributes.
constexpr long long kMostXmlAttributes = 256;

// The first start tag of `bytes` with more than `most` attributes, or none.
// `bytes` is the document as stored: UTF-8 or another 8-bit form, or UTF-16
// (told by its byte-order mark or by the zero bytes of its first "<").
std::optional<CrowdedXmlTag> FindCrowdedXmlTag(std::string_view bytes, long long most);

} // namespace common
