// Serial ports of the run-time layer, addressed by port number.
//
// Port numbers map to device paths through the serial-port list (platform/serialports.h).
// Every operation returns a negative RS232_ERR_ code on failure.
#pragma once

// Parity coding: 0 none, 1 odd, 2 even, 3 mark, 4 space. Stop bits: 1 or 2.
constexpr int RS232_PARITY_NONE = 0;
constexpr int RS232_PARITY_ODD = 1;
constexpr int RS232_PARITY_EVEN = 2;
constexpr int RS232_PARITY_MARK = 3;
constexpr int RS232_PARITY_SPACE = 4;

constexpr int RS232_ERR_SYSTEM = -1;            // an unexpected failure of the operating system
constexpr int RS232_ERR_INVALID_PORT = -2;      // port number not in the serial-port list
constexpr int RS232_ERR_NOT_OPEN = -3;          // the port is not open
constexpr int RS232_ERR_CANNOT_OPEN = -4;       // the device exists but could not be opened
constexpr int RS232_ERR_IN_USE = -5;            // another program has the device open
constexpr int RS232_ERR_BAD_BAUD = -6;
constexpr int RS232_ERR_BAD_PARITY = -7;
constexpr int RS232_ERR_BAD_DATA_BITS = -8;
constexpr int RS232_ERR_BAD_STOP_BITS = -9;
constexpr int RS232_ERR_BAD_ARGUMENT = -10;     // null buffer, negative count or time-out
constexpr int RS232_ERR_IO = -11;               // reading or writing failed: the device has gone
constexpr int RS232_ERR_WRITE_TIMEOUT = -12;    // the output did not drain within the time-out
constexpr int RS232_ERR_NO_DEVICE = -13;        // the device named by the port list does not exist

// Opens the port in raw mode with the given line settings and empty queues. deviceName, when not
// empty, overrides the port list. Queue sizes are accepted for compatibility; the operating
// system's own buffers are used. Opening a port that is already open reopens it.
int OpenComConfig(int port, const char* deviceName, long baudRate, int parity, int dataBits,
                  int stopBits, int inputQueueSize, int outputQueueSize);
int CloseCom(int port);

// Time-out of ComRd and ComWrt, in seconds, for the whole transfer (not per byte).
int SetComTime(int port, double seconds);
int GetComTime(int port, double* seconds);

// Writes count bytes; returns count, or a negative error.
int ComWrt(int port, const void* buffer, int count);

// Reads until count bytes have arrived or the time-out has run out, whichever is first;
// returns the number of bytes read (0 when nothing came), or a negative error.
int ComRd(int port, void* buffer, int count);

int FlushInQ(int port);
int FlushOutQ(int port);

// The text of an error code; never null.
const char* GetRS232ErrorString(int errorCode);
inline const char* GetRS232ErrorStringAnsi(int errorCode) { return GetRS232ErrorString(errorCode); }
