// ScriptedKeyboard.h - libHidServ.so's twelve entry points for the fuzz
// targets, behind a keyboard whose control-interface answers come from a
// script (the fuzz input).
//
// Each request written on the control interface is answered at once, on the
// writing thread, through the callback registered for "CTRL", as a keyboard
// that answers before the write returns would. What the answer is comes from
// the script's next step; a script that has run out stays silent, so every
// read after it ends in the transport's time-out. One step is one byte:
//
//   bits 0-2  the kind of frame:
//     0 answer     the request's header echoed, status 0, and a payload of
//                  n bytes (n = next byte mod 57) from the script, rest zero;
//                  with bit 3 the echo leaves length and offset zero
//     1 failure    the header echoed with status 0xFE (0xFF with bit 3)
//     2 silent     no frame
//     3 wrong echo the header echoed with one byte (next byte mod 4) changed
//                  by the next byte (at least bit 0)
//     4 short      an answer cut to n bytes (n = next byte mod 64)
//     5 long       an answer of 65 + (next byte mod 64) bytes, the payload and
//                  what follows from the script
//     6 late       the header of one of the last requests (next byte picks
//                  it), status 0 (0xFE with bit 3)
//     7 raw        n bytes (n = next byte mod 81) taken from the script as is
//   bit 4  the frame comes twice
//   bit 5  another step follows for the same request
//   bit 6  a consumer-interface input comes first (its code is the next two
//          bytes, little-endian; 0x02FF makes the link switch the G-key layer)
//   bit 7  the frame is held back and arrives at the start of the next
//          exchange, before that request is written (when no exchange waits)
//
// Every frame is handed over in a buffer of exactly its length, so a reader
// that looks past the length is caught. Only one script runs at a time: the
// library's callbacks carry no user data.
#pragma once

#include <cstddef>
#include <cstdint>

#include "device/HidServApi.h"

namespace fuzzdevice {

// The entry points, bound to the one scripted keyboard.
device::HidServApi ScriptedApi();

// Starts a new script: the keyboard forgets its earlier requests, held-back
// frames and registrations. The bytes must stay valid until the next call.
//
// A faithful keyboard answers from memories of its own instead: every frame
// carries in its payload the bytes KeyboardMemory gives for the command and
// offset of its header (a frame that leaves length and offset zero, those of
// the request it answers), and raw frames stay silent. Whatever else goes
// wrong (late, doubled, short, long frames, other echoes, failure statuses),
// a read that succeeds must return these bytes.
void BeginScript(const uint8_t* data, size_t size, bool faithful = false);

// The faithful keyboard's byte at `address` of the memory read by `command`.
uint8_t KeyboardMemory(uint8_t command, uint32_t address);

// How many requests were written since BeginScript.
size_t RequestsWritten();

}  // namespace fuzzdevice
