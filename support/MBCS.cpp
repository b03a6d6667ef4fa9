// The degree sign by ANSI code page; see MBCS.h.
#include "MBCS.h"

std::string DegreeSign;

std::string DegreeSignForCodePage(UINT codePage) {
    switch (codePage) {
    case 932: // Japanese, Shift-JIS
        return "\x81\x8B";
    case 936: // Simplified Chinese, GBK
        return "\xA1\xE3";
    case 950: // Traditional Chinese, Big5
        return "\xA2\x58";
    case 65001: // UTF-8: the one byte 0xB0 alone is no character there
        return "\xC2\xB0";
    default:
        return "\xB0";
    }
}

void MBCSStartUp() {
    DegreeSign = DegreeSignForCodePage(GetACP());
}

void MBCSShutDown() {
    DegreeSign.clear();
}
