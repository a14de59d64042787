// The texts of fiscalhost: the terminal speaks UTF-8, the drivers take and
// give Windows-1252 bytes; session lines are split into words as a shell
// does.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace host {

// Windows-1252 bytes as UTF-8 for the terminal; control bytes and the five
// unassigned ones as \xNN.
std::string ParaTerminal(std::string_view cp1252);

// The same in double quotes, with " and \ inside as \" and \\, so that a
// value reads back unchanged as a text of a session line.
std::string Entrecomillado(std::string_view cp1252);

// UTF-8 as Windows-1252. False when the text is not UTF-8 or holds a
// character that Windows-1252 lacks; `error` then says which and where.
bool ACp1252(std::string_view utf8, std::string& cp1252, std::string& error);

// Splits a line into words as a shell does: blanks separate words; 'single
// quotes' keep everything up to the next single quote; "double quotes" keep
// everything but a backslash, which takes the next " or \ as it is; outside
// quotes a backslash takes the next character as it is; a # that begins a
// word starts a comment. "" is an empty word. False, with `error`, for an
// unterminated quote or a backslash at the end of the line.
bool PartirLinea(std::string_view linea, std::vector<std::string>& palabras, std::string& error);

}  // namespace host
