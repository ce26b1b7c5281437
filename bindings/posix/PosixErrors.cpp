#include "bindings/posix/PosixErrors.h"

#include <string.h>

#include <cerrno>
#include <string>

#include "platform/FileSystem.h"

namespace kestrin::posix {

namespace {

// The Win32 codes whose meaning an errno has, both ways.
struct Pair {
  int error;
  std::uint32_t code;
};
constexpr Pair kPairs[] = {
    {ENOENT, err::kFileNotFound},  {EACCES, err::kAccessDenied}, {EPERM, err::kAccessDenied},
    {EEXIST, err::kAlreadyExists}, {EFBIG, err::kFileTooLarge},  {ENOSYS, err::kCallNotImplemented},
};

std::string StrError(int error) {
  char buffer[256] = {};
  // The GNU strerror_r returns its text (perhaps not in the buffer); the XSI one fills the buffer.
#if defined(__GLIBC__) && defined(_GNU_SOURCE)
  return strerror_r(error, buffer, sizeof buffer);
#else
  strerror_r(error, buffer, sizeof buffer);
  return buffer;
#endif
}

}  // namespace

std::uint32_t ErrorCode(int error) {
  for (const Pair& pair : kPairs) {
    if (pair.error == error) return pair.code;
  }
  return kErrnoBase + static_cast<std::uint32_t>(error);
}

std::uint32_t PosixSystemMessages::formatMessage(std::uint32_t messageId,
                                                 std::array<char, kSystemMessageCapacity>& buffer) {
  std::string text;
  if (messageId == kBirthTimeNotSettable) {
    text = "The creation time cannot be set on this system";
  } else if (messageId == err::kInvalidName) {
    // A name the core made, or a separator in a name, that no POSIX name can hold.
    text = "The name cannot be given to an entry on this system";
  } else if (messageId == err::kPathNotFound) {
    text = StrError(ENOENT);
  } else if (messageId == err::kFileExists) {
    text = StrError(EEXIST);
  } else if (messageId > kErrnoBase && messageId < kErrnoBase + 1000) {
    text = StrError(static_cast<int>(messageId - kErrnoBase));
  } else {
    for (const Pair& pair : kPairs) {
      if (pair.code == messageId) {
        text = StrError(pair.error);
        break;
      }
    }
  }
  if (text.empty()) return 0;
  text += ".\r\n";
  const std::size_t length = std::min(text.size(), buffer.size() - 1);
  text.copy(buffer.data(), length);
  buffer[length] = '\0';
  return static_cast<std::uint32_t>(length);
}

}  // namespace kestrin::posix
