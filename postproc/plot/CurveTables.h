// Colours and line types of the curves of a one-frame plot, by device row
// (1..12 of the device table) and curve (1..20).
#pragma once

namespace pp {

// Colour of curve k on device row `device`: HP-GL pen numbers on row 1, the
// kit's "SMALL" colour indices on the others. `reversed` selects the table
// used for normal (not reversed) screen colours, NOREV other than 0.
inline int curveColour(int device, int k, bool reversed)
{
    static constexpr int pens[20] = {1, 2, 3, 4, 5, 6, 7, 8, 1, 2, 3, 4, 5, 6, 7, 8, 1, 2, 3, 4};
    static constexpr int pensReversed[20] = {2, 3, 5, 6, 7, 8, 1, 2, 3, 5, 6, 7, 8, 1, 2, 3, 5, 6, 7, 8};
    static constexpr int colours[20] = {254, 45, 124, 192, 1,  111, 100, 218, 254, 186,
                                        18,  240, 119, 200, 92, 165, 206, 179, 80,  211};
    const int i = (k - 1) % 20;
    if (device == 1)
        return reversed ? pensReversed[i] : pens[i];
    if (reversed && k == 6)
        return 207;
    if (device == 3 && k == 4)
        return 172;
    return colours[i];
}

// Line type of curve k: the kit's eight types in turn.
inline int curveLineType(int k) { return (k - 1) % 8; }

} // namespace pp
