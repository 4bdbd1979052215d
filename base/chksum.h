// Checksum of byte streams: CRC-32 as in zlib, PNG and Ethernet (reflected
// polynomial 0xEDB88320, initial register 0xFFFFFFFF, final complement).
// The element layer's running checksum (f_chksumstart/f_chksumend) is this
// function over every stream byte between start and end, so that the
// compiler that stores a library and every program that loads it agree; any
// other user of a 32-bit content checksum calls the same code.
//
//   ck_crc32(0, "123456789", 9) == 0xCBF43926   (the usual check value)
//
// A running checksum may be fed piecewise: ck_crc32(ck_crc32(0, a, n), b, m)
// equals the checksum of a followed by b. The value of no bytes is 0.
#ifndef BASE_CHKSUM_H
#define BASE_CHKSUM_H

#include <stddef.h>
#include <stdint.h>

// Continues the checksum crc (0 to start) over n bytes.
uint32_t ck_crc32(uint32_t crc, const void *data, size_t n);

#endif
