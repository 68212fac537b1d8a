#pragma once
// Turning an attachment's content back into the file it was made from.

#include <cstdint>
#include <string>
#include <string_view>

// Decodes content of the given encoding kind (AttachmentEncoding) into out. False
// for an unknown kind and for content that does not decode: a uuencoded block
// with a bad line or without its "end" line, base64 that gives no bytes (bytes
// outside its alphabet are passed over, as mailers do). Quoted-printable gives every decoded byte, NUL bytes of
// binary content included.
bool DecodeAttachment(int32_t kind, std::string_view content, std::string& out);

// Decodes the content and writes it to a new file at path (an existing one is
// replaced). False when the content does not decode (then no file is made or
// touched) or when the file cannot be made or written (a partial file is removed).
bool DecodeAttachmentToFile(int32_t kind, const std::string& path, std::string_view content);
