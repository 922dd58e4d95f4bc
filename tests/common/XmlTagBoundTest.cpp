#include "common/XmlTagBound.h"

#include <gtest/gtest.h>

#include <string>

namespace xml_tag_bound_test {

using common::FindCrowdedXmlTag;

std::string attrs(int n, char quote = '"')
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += " a" + std::to_string(i) + "=" + quote + "1" + quote;
    return out;
}

std::string utf16(const std::string& s, bool bigEndian)
{
    std::string out;
    for (char c : s) {
        out += bigEndian ? '\0' : c;
        out += bigEndian ? c : '\0';
    }
    return out;
}

// Where an element's attributes are counted and where "=" is no attribute:
// a document at the bound reads, one attribute more is found at its line,
// in every place an element can come from.
TEST(XmlTagBound, AttributesBeyondTheBoundAreFoundWhereverTheElementComesFrom)
{
    const std::string head = "<?xml version=\"1.0\"?>\n";
    struct Case {
        const char* name;
        std::string doc;
        long long line; // 0: nothing found
    };
    const Case cases[] = {
        {"at the bound", head + "<r" + attrs(3) + ">\n<e" + attrs(3) + "/></r>", 0},
        {"one more", head + "<r>\n\n<e" + attrs(4) + "/></r>", 4},
        {"single quotes, spread over lines", head + "<r>\n<e\n" + attrs(2, '\'') + "\n" + attrs(2, '\'') + "/></r>", 3},
        {"= inside values", head + "<r><e a=\"x=1=2\" b='=' c=\"==\"/></r>", 0},
        {"> inside values", head + "<r><e a=\">\"" + attrs(2) + "/></r>", 0},
        {"comments, data and instructions", head + "<r><!--<e" + attrs(9) + "/>--><![CDATA[<e" + attrs(9) +
                                                "/>]]><?pi" + attrs(9) + "?></r>", 0},
        {"end tags", head + "<r></r" + attrs(9) + ">", 0},
        {"an entity's value", head + "<!DOCTYPE r [\n<!ENTITY x \"<e" + attrs(4, '\'') + "/>\">\n]>\n<r>&x;</r>", 3},
        {"an entity's value of character references",
         head + "<!DOCTYPE r [<!ENTITY x '&#60;e a=\"1\" b=\"1\" c=\"1\" d&#x3D;&#34;1&#34;/>'>]><r>&x;</r>", 2},
        {"an attribute list's defaults", head + "<!DOCTYPE r [<!ATTLIST r a CDATA \"a=b=c=d=e\">]><r/>", 0},
        {"no document at all", "", 0},
        {"a tag the file ends in", head + "<r" + attrs(9), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto found = FindCrowdedXmlTag(c.doc, 3);
        EXPECT_EQ(found ? found->line : 0, c.line);
        if (found) {
            EXPECT_EQ(found->attributes, 4);
        }
        // The same document stored as UTF-16 of either byte order, with and
        // without its byte-order mark.
        for (const bool big : {false, true})
            for (const bool mark : {false, true}) {
                SCOPED_TRACE(std::string(big ? "UTF-16BE" : "UTF-16LE") + (mark ? " with mark" : ""));
                std::string wide = utf16(c.doc, big);
                if (mark)
                    wide.insert(0, big ? "\xFE\xFF" : "\xFF\xFE");
                if (c.doc.empty() && !mark)
                    continue;
                const auto w = FindCrowdedXmlTag(wide, 3);
                EXPECT_EQ(w ? w->line : 0, c.line);
            }
    }
}

// The pass stops at the first attribute beyond the bound: an element of a
// million attributes costs what its first few do.
TEST(XmlTagBound, ThePassEndsAtTheFirstAttributeBeyondTheBound)
{
    const std::string big = "<r" + attrs(1000000) + "/>";
    const auto found = FindCrowdedXmlTag(big, common::kMostXmlAttributes);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->attributes, common::kMostXmlAttributes + 1);
    EXPECT_FALSE(FindCrowdedXmlTag("<r" + attrs(int(common::kMostXmlAttributes)) + "/>", common::kMostXmlAttributes));
}

} // namespace xml_tag_bound_test
