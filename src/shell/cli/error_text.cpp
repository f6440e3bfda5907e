/*
 * Builds the words a message shows for a numeric error code. A switch picks a phrase, and the code
 * follows in brackets with its kind, so the exact number is still there for a reader who needs it.
 * It keeps no state, and callers such as the export command append the result to their own account
 * of what they could not read.
 */
#include "shell/cli/error_text.h"

#include "listing/text_file/text_file.h"
#include "platform/dos/dos.h"

namespace shell::cli {

namespace dos = platform::dos;

std::string ErrorText(uint16_t code) {
  // Stays null for a code the switch does not list; the result is then just the kind and the
  // number.
  const char* words = nullptr;
  switch (code) {
    case dos::kInvalidFunction: words = "invalid function"; break;
    case dos::kFileNotFound: words = "file not found"; break;
    case dos::kPathNotFound: words = "path not found"; break;
    case dos::kTooManyOpenFiles: words = "too many open files"; break;
    case dos::kAccessDenied: words = "access denied"; break;
    case dos::kInvalidHandle: words = "invalid handle"; break;
    case dos::kInvalidAccess: words = "invalid access mode"; break;
    case dos::kInvalidDrive: words = "invalid drive"; break;
    case dos::kNotSameDevice: words = "not the same drive"; break;
    case dos::kNoMoreFiles: words = "no more files"; break;
    case dos::kWriteFault: words = "write fault"; break;
    case dos::kReadFault: words = "read fault"; break;
    case dos::kSharingViolation: words = "sharing violation: another program has it open"; break;
    case dos::kDiskReadError: words = "disk read error"; break;
    case dos::kDiskWriteError: words = "disk write error (the disk may be full)"; break;
    case listing::kFileNotAssigned: words = "file not assigned"; break;
    case dos::kFileNotOpen: words = "file not open"; break;
    default: break;
  }
  // The number alone decides the kind: 99 would be a DOS error, 100 a run-time error.
  const std::string kind = code >= 100 ? "run-time error " : "DOS error ";
  if (words == nullptr) return kind + std::to_string(code);
  return std::string(words) + " (" + kind + std::to_string(code) + ")";
}

}  // namespace shell::cli
