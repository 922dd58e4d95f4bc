#pragma once
// What the text dialog shows and stores: the font, the background and frame
// colours, the "PL4 comment" flag and the Hidden value. The text itself is
// edited in place on the circuit.
#include "model/decorations/Text.h"

namespace rz {

class TextFormLogic {
public:
    explicit TextFormLogic(TRorazodText& text);

    TTextFont Font;
    uint32_t BackColor = 0;
    uint32_t FrameColor = 0;
    bool Pl4Comment = false;
    bool HideChecked = false;
    QString HideName;

    void Accept();

private:
    TRorazodText& text_;
};

} // namespace rz
