/*
 * Defines the text form of a journal's records in both directions. JournalField turns a name or
 * path into a field that can hold no tab or line end, JournalLine joins such fields into a
 * numbered line with its checksum, and JournalText and Crc32 serve to read it back. The lookups
 * tie record kinds and rename steps to their words in the file, so a change to one side needs the
 * matching change on the other.
 */
#include "repair/JournalRecord.h"

#include <array>

#include "lib/CharacterUnits.h"
#include "lib/Utf8.h"

namespace kestrin {

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

// Entry n is what byte n becomes after eight steps of the bit-reversed CRC-32, lowest bit first;
// Crc32 can then take a whole byte at a time.
constexpr std::array<std::uint32_t, 256> MakeCrcTable() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}
constexpr std::array<std::uint32_t, 256> kCrcTable = MakeCrcTable();

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

const RecordSchema& SchemaOf(RecordKind kind) {
  for (const RecordSchema& schema : kRecordSchemas) {
    if (schema.kind == kind) return schema;
  }
  // Reached only for a kind that the table lacks.
  return kRecordSchemas[0];
}

const RecordSchema* SchemaNamed(std::string_view text) {
  for (const RecordSchema& schema : kRecordSchemas) {
    if (schema.text == text) return &schema;
  }
  return nullptr;
}

// These words are stored in journals: if one is changed, journals that hold the old word are
// refused.
std::string_view RenameStepText(RenameStep step) {
  switch (step) {
    case RenameStep::Clean:
      return "clean";
    case RenameStep::UpperCase:
      return "capitals";
    case RenameStep::Openable:
      return "openable";
    case RenameStep::ToTemporary:
      return "to-temporary";
    case RenameStep::ToShortName:
      return "to-short-name";
    case RenameStep::Back:
      return "back";
  }
  return "clean";
}

std::optional<RenameStep> RenameStepFromText(std::string_view text) {
  // A new step must be added to this list as well, or its records could be written but not read
  // back.
  for (const RenameStep step : {RenameStep::Clean, RenameStep::UpperCase, RenameStep::Openable, RenameStep::ToTemporary,
                                RenameStep::ToShortName, RenameStep::Back}) {
    if (RenameStepText(step) == text) return step;
  }
  return std::nullopt;
}

// The usual CRC-32, inverted at the start and the end: "123456789" gives 0xCBF43926, and empty
// input gives 0.
std::uint32_t Crc32(std::string_view bytes) {
  std::uint32_t c = 0xFFFFFFFFu;
  for (const char byte : bytes) c = kCrcTable[(c ^ static_cast<unsigned char>(byte)) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

std::string JournalField(WideView text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); i += CharacterUnits(text, i)) {
    const char32_t cp = CodePointAt(text, i);
    if (IsSurrogate(cp)) {
      // Windows names may hold one; UTF-8 cannot, so it is spelt out.
      out += "%u";
      // Four digits, highest first: 0xD800 becomes "%uD800".
      for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(cp >> shift) & 0xF];
      continue;
    }
    // The percent sign is escaped too, so that in a field it can only begin an escape. A tab
    // becomes "%09".
    if (cp < 0x20 || cp == 0x7F || cp == '%') {
      out += '%';
      out += kHex[cp >> 4];
      out += kHex[cp & 0xF];
      continue;
    }
    AppendUtf8(out, cp);
  }
  return out;
}

// Undoes JournalField, and gives nothing at all if any part of the field is malformed.
std::optional<WideString> JournalText(std::string_view field) {
  WideString out;
  out.reserve(field.size());
  for (std::size_t i = 0; i < field.size();) {
    const auto byte = static_cast<unsigned char>(field[i]);
    if (byte == '%') {
      if (i + 1 < field.size() && field[i + 1] == 'u') {
        // The escape is six bytes long, and all of them must be there before the digits are read.
        if (i + 6 > field.size()) return std::nullopt;
        char32_t unit = 0;
        for (std::size_t k = i + 2; k < i + 6; ++k) {
          const int v = HexValue(field[k]);
          if (v < 0) return std::nullopt;
          unit = unit << 4 | static_cast<char32_t>(v);
        }
        if (!IsSurrogate(unit)) return std::nullopt;
        out += static_cast<char16_t>(unit);
        i += 6;
        continue;
      }
      if (i + 3 > field.size()) return std::nullopt;
      const int high = HexValue(field[i + 1]);
      const int low = HexValue(field[i + 2]);
      if (high < 0 || low < 0) return std::nullopt;
      const int value = high * 16 + low;
      // Only what JournalField escapes may be escaped: "%25" is a percent sign, but "%41" for "A"
      // is refused.
      if (!(value < 0x20 || value == 0x7F || value == '%')) return std::nullopt;
      out += static_cast<char16_t>(value);
      i += 3;
      continue;
    }
    if (byte < 0x20 || byte == 0x7F) return std::nullopt;
    if (byte < 0x80) {
      out += static_cast<char16_t>(byte);
      ++i;
      continue;
    }
    // UTF-8 in its shortest form only, with no surrogate coded in it.
    const std::optional<char32_t> cp = NextUtf8(field, i);
    if (!cp) return std::nullopt;
    AppendUtf16(out, *cp);
  }
  return out;
}

// Nothing is escaped here, so the fields must already be free of tabs and line ends.
std::string JournalLine(std::uint64_t sequence, const std::vector<std::string>& fields) {
  std::string line = std::to_string(sequence);
  for (const std::string& field : fields) {
    line += '\t';
    line += field;
  }
  // Taken before the last tab is added, so it covers the number and the fields but not that tab.
  const std::uint32_t crc = Crc32(line);
  line += '\t';
  static constexpr char kLowerHex[] = "0123456789abcdef";
  // Leading zeros are kept, so 0x1F is written "0000001f", the eight digits the reader insists on.
  for (int shift = 28; shift >= 0; shift -= 4) line += kLowerHex[(crc >> shift) & 0xF];
  line += "\r\n";
  return line;
}

}  // namespace kestrin
