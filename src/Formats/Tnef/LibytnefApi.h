// libytnef's declarations for C++. Its headers have no extern "C", and one function it exports,
// the test for a compressed-RTF header, is declared in none of them. The headers define BYTE,
// WORD and DWORD as macros, so only the TNEF code includes this file.
#pragma once

#include <cstdio>

extern "C" {
#include <tnef-errors.h>
#include <ytnef.h>

// 1 when the value's header names LZFu (compressed) or MELA (uncompressed) RTF.
int IsCompressedRTF(variableLength* p);
}
