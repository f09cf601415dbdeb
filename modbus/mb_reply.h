// The checks of a reply frame against the request it answers, as pure functions over bytes, so
// that they can be tried on any input (the fuzz target does) apart from a serial port.
#pragma once

#include "modbus/modbus.h"

// The length of the reply that `request` asks for (a request frame as the link sends it, CRC
// included): 2 * count + 5 for a read (function 03), 8 for the writes (06 and 16); 0 when the
// frame is too short or of another function.
int MbReplyLength(const unsigned char* request, int requestLength);

// Judges `reply` (replyLength bytes) as the answer to `request`:
// - MBERR_DATA_LOST when it is shorter than MbReplyLength (bytes past that length are not read);
// - a read's reply: MBERR_BAD_ADDRESS from another station, MBERR_CRC_ERROR when its CRC does not
//   match (function code and byte count are not looked at: station and CRC decide);
// - a single-register write's reply must echo the request byte for byte, else MBERR_CRC_ERROR;
// - a multiple-register write's reply: MBERR_BAD_ADDRESS from another station, MBERR_CRC_ERROR
//   when its CRC does not match or it does not echo function, first register and count;
// - MBERR_BAD_REQUEST when the request itself is not one of those three.
MbResult MbCheckReply(const unsigned char* request, int requestLength, const unsigned char* reply, int replyLength);
