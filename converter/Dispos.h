#pragma once
// Choice of the input file: from the first argument or the prompt with its
// listing, the kind of the file, and an input-deck name turned into the name
// of its plot file.
#include "postproc/commands/console.h"

#include <string>

namespace cv {

// Fills name and kind. A blank answer returns a blank name with the kind
// unchanged; "END"/"end" and a file of unknown kind end the program
// (pp::ProgramStop). So do, with a failure status, a name from the command
// line that is not found, a file that cannot be read and the end of the
// keyboard's input; a name typed at the prompt and not found is asked again.
void DISPOS(pp::Console& con, std::string& name, int& kind, const std::string& osname);

// Capitals for the letters a..z up to the last non-blank character.
void UPSTRN(std::string& text);

} // namespace cv
