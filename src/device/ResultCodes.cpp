/*
 * Turns each result code from ResultCodes.h into a short fixed English reason that a command-line
 * tool can print beside a failure.
 */
#include "device/ResultCodes.h"

namespace device {

// Every branch returns a string literal, so the pointer is never null and outlives the call.
const char* resultReason(int result) {
    switch (result) {
        case RESULT_OK:
            return "ok";
        case RESULT_NO_DEVICE:
            return "no keyboard attached";
        case RESULT_WRITE_FAILED:
            return "write refused";
        case RESULT_NO_REPLY:
            return "the keyboard did not answer";
        case RESULT_STATUS_FF:
            return "failure status 0xFF";
        case RESULT_STATUS_FE:
            return "failure status 0xFE";
        case RESULT_BAD_PROFILE:
            return "bad profile";
        case RESULT_STATE_UNREAD:
            return "the keyboard's state has not been read";
        case RESULT_BUSY:
            return "another Keytune program is writing to the keyboard";
        // Any number not listed here, such as a code added to the header later, gets this generic
        // text.
        default:
            return "unknown result";
    }
}

}  // namespace device
