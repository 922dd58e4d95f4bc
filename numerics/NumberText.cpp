/*
 * Formats a double through either the card-field formatter or printf's %g, with two shorthands
 * that fix the form and delegate to Number.
 */
#include "numerics/NumberText.h"

#include "common/CardField.h"

#include <cctype>
#include <cstdio>

namespace rz::numtext {

std::string Number(double x, TNumberForm form) {
    if (form.CardForm) {
        std::string s = cardfield::General(x, form.Digits, 0);
        if (!form.Capital)
            for (char& c : s)
                c = char(std::tolower(static_cast<unsigned char>(c)));
        return s;
    }
    char text[48];
    std::snprintf(text, sizeof text, form.Capital ? "%.*G" : "%.*g", form.Digits, x);
    return text;
}

std::string General15(double x) {
    return Number(x, {15, true, true});
}

std::string Significant(double x, int digits) {
    // Capital and CardForm keep their false defaults, so 1234567 with 3 digits takes the printf
    // branch and gives 1.23e+06.
    return Number(x, {digits});
}

} // namespace rz::numtext
