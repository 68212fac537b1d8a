#pragma once
// File names and paths. Paths use "/" on this system; names that come from
// elsewhere (mail attachments, old stored paths) may still carry "\" or a drive
// ":", which the name-taking functions treat as separators too. Every scan is
// double-byte aware: "\" (0x5C) is also the trail byte of many characters.

#include <cstddef>
#include <string>
#include <string_view>

// "%NAME%" replaced by the environment variable NAME where it is set (once: a
// value is not expanded again); "%%", an unset name or a lone "%" stay as written.
std::string ExpandEnvironment(std::string_view text);

// For a name whose extension has three characters, (third - "0") * 26 +
// (second - "A"); -1 for any other name.
int ParseContentsFileNumber(std::string_view fileName);
// Environment expanded; the part after the last "/", "\" or ":"; the whole text
// when there is none.
std::string GetFileNameOfPath(std::string_view path);
// The same without expanding anything: for names that come from outside (a
// mail's attachment names must not reach into the environment).
std::string GetFileNamePart(std::string_view path);
// The path up to and including the last "/", "\" or ":" ("/" added after a
// ":"); empty when there is none.
std::string GetFolderOfPath(std::string_view path);
// Trailing blanks of the name removed; an empty folder gives the name; a name
// that holds a "/" or "\" (a path of its own) is returned as it is; else the
// folder with the environment expanded, a "/" unless it ends with one, and the
// name. For names that come from outside use MakeSafeChildPath instead.
std::string MakeFullPath(std::string_view folder, std::string_view name);
// The most bytes of one name in a folder of this system.
inline constexpr size_t NAME_BYTES_MAX = 255;
// A name from outside made one plain leaf of a folder: only its last component
// (after "/", "\" or ":"), trailing blanks removed, "", "." and ".." as "_", and
// cut on a character boundary (the extension kept) so that the name stays
// within NAME_BYTES_MAX bytes in UTF-8 too, with room left for the ".N" of a
// numbered name.
std::string MakeSafeLeafName(std::string_view name);
// A path that always lies directly in folder, its leaf MakeSafeLeafName of
// name. For names from mail, the host or any file the member did not choose.
std::string MakeSafeChildPath(std::string_view folder, std::string_view name);
// Whether a name read from a stored file can be part of a file name as it
// stands: no path separator (outside double-byte characters) and no control
// byte, so that what is made of it stays in the folder it is put in.
bool IsPlainNamePart(std::string_view name);
// "NAME    .EXT": the part before the first "." cut or padded to 8, a ".", and
// at most 3 characters after it; empty for an empty name.
std::string FormatFileName83(std::string_view name);
// The path exists and is not a folder.
bool IsExistingFile(const std::string& path);
// The path when no such file exists, else the first free "BASE.N.EXT" (N from 1);
// empty when a million of them exist already.
std::string MakeNumberedFileName(const std::string& path);

// A file name made of the source: double-byte characters, letters, digits, bytes
// above 0x80 and the characters of " .$%'-_@~`!(){}^#&+,;=[]" are kept, every
// other byte becomes a blank. The short form cuts to 12 bytes (11 when the 12th
// would cut a character), drops blanks before the first ".", ends at the first
// blank after it and trims the right end. A result of "." or ".." becomes
// underscores, so the name can never mean a folder.
std::string MakeSafeFileName(std::string_view source, bool shortForm);
// The same into a buffer of destSize bytes (cut at a character boundary).
void MakeSafeFileName(char* dest, size_t destSize, const char* source, bool shortForm);
// The name on disk of a file that the program names from a text (Shift-JIS)
// for the member to use outside it (exports, the HTML site, downloads, saved
// attachments, the log): the text's last path component (GetFileNamePart), in
// UTF-8 as the system's file names are (a browser or file manager reads them
// so), cut to the 255 bytes a name may take on a character's end, its
// extension kept. "", "." and ".." stay for MakeSafeChildPath to refuse. Names
// inside the member's data folder keep the stored form.
std::string OutsideFileName(std::string_view sjisName);
