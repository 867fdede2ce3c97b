// Synchronet 3.19+ file areas: ctrl/file.ini, an INI file read by its own
// rules (xpdev's ini_file.c): "[lib:NAME]" sections for libraries and
// "[dir:LIB:CODE]" sections for areas, "key=value" lines, ";" a remark only
// at a line's start, "!eof" its end. An area is found by its FidoNet tag,
// area_tag (or its short name when that is empty), in any case of its ASCII
// letters; each new one gets a code of its own, made from its tag.
#ifndef OVX2BBS_TARGETS_SYNCHRONET_H_
#define OVX2BBS_TARGETS_SYNCHRONET_H_

#include <string>
#include <string_view>

#include "targets/layout.h"

extern const TargetLayout kSynchronetLayout;

// The code suffix a tag gives, before it is made unique: its ASCII letters
// in capitals, every byte Synchronet's tools do not keep in a code (a blank,
// a control byte, a byte above 0x7E, and \ / | < > * ? + [ ] : = " ; , . %)
// as "_", cut to 16 bytes.
std::string SynchronetCode(std::string_view tag);

#endif  // OVX2BBS_TARGETS_SYNCHRONET_H_
