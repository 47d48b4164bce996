#pragma once
// The two ways of copying: the whole camera without questions, or the
// pictures the user chooses.

namespace tovrex {

enum class CopyMode {
  Full,       // cmdReadDSC: every picture is listed chosen and copied without questions
  Selective,  // cmdSelCopy: the pictures are listed released; the user chooses
};

}  // namespace tovrex
