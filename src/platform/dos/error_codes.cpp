#include "platform/dos/error_codes.h"

#include <cerrno>

#include "platform/dos/dos.h"

namespace platform::dos::detail {

uint16_t FromErrno(int error, uint16_t missing) {
  switch (error) {
    case 0:
      return kOk;
    case ENOENT:
      return missing;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return kPathNotFound;
    case EMFILE:
    case ENFILE:
      return kTooManyOpenFiles;
    case EXDEV:
      return kNotSameDevice;
    case EIO:
      return kWriteFault;
    default:
      // EACCES, EPERM, EROFS, EEXIST, EISDIR, ENOSPC, EBUSY ...: DOS has one
      // answer for all of them.
      return kAccessDenied;
  }
}

}  // namespace platform::dos::detail
