// Fuzzes the script reader, the field cutter and the number conversion
// together: bytes in, once through the script on the fake platform.
//
// Invariants checked, beyond "no crash":
// - no field is longer than the line it was cut from;
// - ParseNumber equals a plain 64-bit reference conversion (fields up to 20
//   characters);
// - once through the script takes every byte up to the first Ctrl-Z (or the
//   end) exactly once;
// - every read request asks for the whole buffer, and no byte is fetched
//   twice.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/fake/fake_platform.h"
#include "script/line_fields.h"
#include "script/parse_number.h"
#include "script/script_reader.h"
#include "script/short_string.h"
#include "script/text_file.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

// Converts as the player documents it, with wide arithmetic instead of the
// overflow-free accumulation.
int32_t ReferenceParse(const std::string& text) {
  size_t i = text.find_first_not_of(' ');
  if (i == std::string::npos) return 0;
  bool negative = false;
  if (text[i] == '+' || text[i] == '-') negative = text[i++] == '-';
  bool hex = i < text.size() && text[i] == '$';
  if (hex) i++;
  if (i >= text.size()) return 0;
  uint64_t value = 0;
  for (; i < text.size(); i++) {
    char c = text[i];
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (hex && c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (hex && c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      return 0;
    }
    value = value * (hex ? 16 : 10) + digit;
    if (value > 0xFFFFFFFFull) value = 0x100000000ull;  // stays too wide
  }
  if (hex) {
    if (value > 0xFFFFFFFFull) return 0;
    uint32_t bits = static_cast<uint32_t>(value);
    if (negative) bits = 0u - bits;
    return static_cast<int32_t>(bits);
  }
  int64_t signedValue =
      negative ? -static_cast<int64_t>(value) : static_cast<int64_t>(value);
  if (signedValue < INT32_MIN || signedValue > INT32_MAX) return 0;
  return static_cast<int32_t>(signedValue);
}

std::string Text(const ShortString& s) {
  return std::string(reinterpret_cast<const char*>(s.Text), s.Length);
}

void CheckNumber(const ShortString& field, int32_t value) {
  if (field.Length <= 20) Require(value == ReferenceParse(Text(field)));
}

void CheckLine() {
  const uint8_t length = ScriptLine.Length;
  CutLineFields();
  Require(CommandText.Length <= 4 && CommandText.Length <= length);
  Require(FirstNumberText.Length <= length);
  Require(SecondNumberText.Length <= length);
  CheckNumber(FirstNumberText, FirstNumber);
  CheckNumber(SecondNumberText, SecondNumber);
}

void CheckReads(size_t size) {
  size_t fetched = 0;
  for (const fake::Call& call : fake::Current().Calls) {
    if (call.Kind != fake::Operation::Read) continue;
    Require(call.Size == TextFileBufferSize);
    fetched += call.Delivered;
  }
  Require(fetched <= size);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string content(reinterpret_cast<const char*>(data), size);
  fake::Reset();
  fake::SetFile("s.ra", content);
  ShortString name;
  AssignText(&name, "s.ra");
  TextFile file;
  BindTextFile(&file, &name);
  Require(OpenTextFile(&file) == 0);
  uint32_t taken = 0;
  for (bool atEnd = false; !atEnd;) {
    const uint32_t before = file.TakenCount;
    Require(ReadScriptLine(&file, &ScriptLine) == 0);
    Require(file.TakenCount >= before + ScriptLine.Length);
    Require(file.TakenCount > before || file.TakenCount == size ||
            content[file.TakenCount] == '\x1a');
    CheckLine();
    Require(EndOfScript(&file, &atEnd) == 0);
    taken = file.TakenCount;
  }
  const size_t ctrlZ = content.find('\x1a');
  Require(taken == (ctrlZ == std::string::npos ? size : ctrlZ));
  CheckReads(size);
  return 0;
}
