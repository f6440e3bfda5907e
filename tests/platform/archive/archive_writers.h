#pragma once
// Archives written from the formats' public descriptions, for the formats
// no Debian 12 tool creates: RAR 4 and RAR 5 (stored members), ZOO and PAK
// (stored members; PAK is ARC's layout, its own methods being compression
// methods a stored member never uses).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace archive_writers {

struct StoredMember {
  std::string path;  // folders separated by '/'
  std::string data;
};

inline uint32_t Crc32(std::string_view data) {
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char c : data) {
    crc ^= c;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// CRC-16 as ARC and ZOO use it (polynomial A001h, reflected, from 0).
inline uint16_t Crc16(std::string_view data) {
  uint16_t crc = 0;
  for (unsigned char c : data) {
    crc ^= c;
    for (int k = 0; k < 8; ++k) crc = static_cast<uint16_t>((crc >> 1) ^ (0xA001u & (0u - (crc & 1u))));
  }
  return crc;
}

inline void Le16(std::string& out, uint32_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}
inline void Le32(std::string& out, uint32_t v) {
  Le16(out, v & 0xFFFF);
  Le16(out, v >> 16);
}

constexpr uint16_t kDosDate = (20 << 9) | (1 << 5) | 1;  // 2000-01-01
constexpr uint16_t kDosTime = 12 << 11;                    // 12:00

// RAR 1.5-4.x: marker, archive header, one file header per member (method
// "store", paths with backslashes as DOS wrote them), end of archive.
// Flags for hostile copies: archive_flags 0001h marks a volume of a set,
// file_flags 0004h an encrypted member, 0002h one going on in the next
// volume.
inline std::string Rar4(const std::vector<StoredMember>& members, uint16_t archive_flags = 0,
                        uint16_t file_flags = 0) {
  auto block = [](uint8_t type, uint16_t flags, const std::string& rest) {
    std::string head;
    head += static_cast<char>(type);
    Le16(head, flags);
    Le16(head, static_cast<uint32_t>(7 + rest.size()));
    head += rest;
    std::string out;
    Le16(out, Crc32(head) & 0xFFFF);
    return out + head;
  };
  std::string out("Rar!\x1A\x07\x00", 7);
  out += block(0x73, archive_flags, std::string(6, '\0'));
  for (const StoredMember& m : members) {
    std::string name = m.path;
    for (char& c : name) {
      if (c == '/') c = '\\';
    }
    std::string rest;
    Le32(rest, static_cast<uint32_t>(m.data.size()));  // packed
    Le32(rest, static_cast<uint32_t>(m.data.size()));  // unpacked
    rest += '\0';                                        // made on MS-DOS
    Le32(rest, Crc32(m.data));
    Le32(rest, (uint32_t{kDosDate} << 16) | kDosTime);
    rest += static_cast<char>(20);    // needs version 2.0
    rest += static_cast<char>(0x30);  // store
    Le16(rest, static_cast<uint32_t>(name.size()));
    Le32(rest, 0x20);  // archive attribute
    rest += name;
    out += block(0x74, static_cast<uint16_t>(0x8000 | file_flags), rest) + m.data;
  }
  out += block(0x7B, 0x4000, "");
  return out;
}

inline void Vint(std::string& out, uint64_t v) {
  do {
    uint8_t byte = v & 0x7F;
    v >>= 7;
    if (v != 0) byte |= 0x80;
    out += static_cast<char>(byte);
  } while (v != 0);
}

// RAR 5: signature, main header, one file header per member (stored, with
// its CRC), end of archive. Each header: CRC32, size, then the fields.
inline std::string Rar5(const std::vector<StoredMember>& members) {
  auto header = [](const std::string& fields) {
    std::string sized;
    Vint(sized, fields.size());
    sized += fields;
    std::string out;
    Le32(out, Crc32(sized));
    return out + sized;
  };
  std::string out("Rar!\x1A\x07\x01\x00", 8);
  std::string main;
  Vint(main, 1);  // main archive header
  Vint(main, 0);  // header flags
  Vint(main, 0);  // archive flags
  out += header(main);
  for (const StoredMember& m : members) {
    std::string file;
    Vint(file, 2);       // file header
    Vint(file, 0x0002);  // a data area follows
    Vint(file, m.data.size());
    Vint(file, 0x0004);  // file flags: CRC32 present
    Vint(file, m.data.size());
    Vint(file, 0x20);  // attributes
    Le32(file, Crc32(m.data));
    Vint(file, 0);  // compression: version 0, store
    Vint(file, 0);  // made on Windows
    Vint(file, m.path.size());
    file += m.path;
    out += header(file) + m.data;
  }
  std::string end;
  Vint(end, 5);
  Vint(end, 0);
  Vint(end, 0);
  out += header(end);
  return out;
}

// ARC's layout as PAK writes it: per member 1Ah, method 2 (stored), a
// NUL-padded 13-byte name, sizes, date, time, CRC-16; 1Ah 00h at the end.
// ARC has no folders: a path keeps its last part.
inline std::string Pak(const std::vector<StoredMember>& members) {
  std::string out;
  for (const StoredMember& m : members) {
    std::string name = m.path.substr(m.path.find_last_of('/') + 1);
    name.resize(13, '\0');
    out += '\x1A';
    out += '\x02';
    out += name;
    Le32(out, static_cast<uint32_t>(m.data.size()));
    Le16(out, kDosDate);
    Le16(out, kDosTime);
    Le16(out, Crc16(m.data));
    Le32(out, static_cast<uint32_t>(m.data.size()));
    out += m.data;
  }
  out += std::string("\x1A\x00", 2);
  return out;
}

// ZOO 2.x: the archive header, then a chain of directory entries (type 2,
// stored, with the folder in the variable part), each followed by its
// data, and a last entry that ends the chain.
inline std::string Zoo(const std::vector<StoredMember>& members) {
  constexpr uint32_t kTag = 0xFDC4A7DC;
  constexpr uint32_t kHeader = 42;
  std::string out = "ZOO 2.10 Archive.\x1A";
  out.resize(20, '\0');
  Le32(out, kTag);
  Le32(out, kHeader);
  Le32(out, static_cast<uint32_t>(-static_cast<int32_t>(kHeader)));
  out += '\x02';
  out += '\x00';
  out += '\x01';  // archive type
  Le32(out, 0);   // no archive comment
  Le16(out, 0);
  out += '\x00';  // no version data
  auto entry = [&](const StoredMember* m, uint32_t at) {
    const std::string path = m ? m->path : "";
    const size_t cut = path.find_last_of('/');
    const std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
    const std::string dir = cut == std::string::npos ? "" : path.substr(0, cut);
    std::string variable;
    variable += static_cast<char>(0);  // no long name
    variable += static_cast<char>(dir.empty() ? 0 : dir.size() + 1);
    if (!dir.empty()) variable += dir + std::string(1, '\0');
    Le16(variable, 0);  // system: MS-DOS
    std::string e;
    Le32(e, kTag);
    e += '\x02';  // type
    e += '\x00';  // stored
    const uint32_t size = 56 + static_cast<uint32_t>(variable.size());
    const uint32_t data_at = at + size;
    const uint32_t next = m ? data_at + static_cast<uint32_t>(m->data.size()) : 0;
    Le32(e, next);
    Le32(e, m ? data_at : 0);
    Le16(e, kDosDate);
    Le16(e, kDosTime);
    Le16(e, m ? Crc16(m->data) : 0);
    Le32(e, m ? static_cast<uint32_t>(m->data.size()) : 0);
    Le32(e, m ? static_cast<uint32_t>(m->data.size()) : 0);
    e += '\x01';  // needs version 1.0
    e += '\x00';
    e += '\x00';  // not deleted
    e += '\x00';
    Le32(e, 0);  // no comment
    Le16(e, 0);
    std::string fname = name;
    fname.resize(13, '\0');
    e += fname;
    Le16(e, static_cast<uint32_t>(variable.size()));
    e += '\x7F';  // time zone unknown
    const size_t crc_at = e.size();
    Le16(e, 0);
    e += variable;
    const uint16_t dir_crc = Crc16(e);
    e[crc_at] = static_cast<char>(dir_crc & 0xFF);
    e[crc_at + 1] = static_cast<char>(dir_crc >> 8);
    return e + (m ? m->data : "");
  };
  for (const StoredMember& m : members) out += entry(&m, static_cast<uint32_t>(out.size()));
  out += entry(nullptr, static_cast<uint32_t>(out.size()));
  return out;
}

}  // namespace archive_writers
