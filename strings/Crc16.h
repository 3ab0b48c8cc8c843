#pragma once
// The one checksum of blocks that are moved or stored with integrity checking:
// CRC-16/XMODEM (polynomial 0x1021, start 0, most significant bit first, no final
// XOR). Each call starts afresh; a CRC cannot be continued over several calls.

// The CRC of length bytes in the low 16 bits (upper bits 0); 0 for a length <= 0.
unsigned int CalculateCrc16(const unsigned char* data, int length);
