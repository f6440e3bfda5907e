#pragma once
// Archives for the extractor's tests, made on the spot: through libarchive's
// zip writer, and by hand where a test needs bytes no writer produces
// (hostile names, old compression methods).
#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace zip_fixtures {

namespace fs = std::filesystem;

inline std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteBytes(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Every name in a directory, hidden ones too.
inline std::set<std::string> Names(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

// A fresh directory, removed with everything in it afterwards.
struct TempDir {
  fs::path path;
  TempDir() {
    std::string templ = (fs::temp_directory_path() / "rzzipXXXXXX").string();
    char* made = mkdtemp(templ.data());
    if (made == nullptr) throw std::runtime_error("mkdtemp failed");
    path = made;
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
};

struct Member {
  std::string name;
  std::string data;
  enum Kind { kFile, kDirectory, kSymlink } kind = kFile;
};

// Writes a zip through libarchive. options: a libarchive option string such
// as "zip:compression=store" or "zip:encryption=zipcrypt".
inline void WriteZip(const fs::path& path, const std::vector<Member>& members, const char* options = nullptr,
                     const char* passphrase = nullptr) {
  archive* a = archive_write_new();
  ASSERT_EQ(archive_write_set_format_zip(a), ARCHIVE_OK);
  if (options != nullptr) {
    ASSERT_EQ(archive_write_set_options(a, options), ARCHIVE_OK) << archive_error_string(a);
  }
  if (passphrase != nullptr) {
    ASSERT_EQ(archive_write_set_passphrase(a, passphrase), ARCHIVE_OK);
  }
  ASSERT_EQ(archive_write_open_filename(a, path.c_str()), ARCHIVE_OK) << archive_error_string(a);
  for (const Member& m : members) {
    archive_entry* e = archive_entry_new();
    archive_entry_set_pathname(e, m.name.c_str());
    archive_entry_set_mtime(e, 1000000000, 0);
    switch (m.kind) {
      case Member::kFile:
        archive_entry_set_filetype(e, AE_IFREG);
        archive_entry_set_perm(e, 0644);
        archive_entry_set_size(e, static_cast<la_int64_t>(m.data.size()));
        break;
      case Member::kDirectory:
        archive_entry_set_filetype(e, AE_IFDIR);
        archive_entry_set_perm(e, 0755);
        break;
      case Member::kSymlink:
        archive_entry_set_filetype(e, AE_IFLNK);
        archive_entry_set_perm(e, 0777);
        archive_entry_set_symlink(e, m.data.c_str());
        break;
    }
    ASSERT_EQ(archive_write_header(a, e), ARCHIVE_OK) << archive_error_string(a);
    if (m.kind == Member::kFile && !m.data.empty()) {
      ASSERT_EQ(archive_write_data(a, m.data.data(), m.data.size()), static_cast<la_ssize_t>(m.data.size()));
    }
    archive_entry_free(e);
  }
  ASSERT_EQ(archive_write_close(a), ARCHIVE_OK);
  archive_write_free(a);
}

inline uint32_t Crc32(std::string_view data) {
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char c : data) {
    crc ^= c;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// A deflate stream of stored blocks only. It is valid deflate64 as well,
// since the two differ only in codes a stored block never uses.
inline std::string StoredDeflateBlocks(std::string_view data) {
  std::string out;
  size_t pos = 0;
  do {
    size_t len = std::min<size_t>(data.size() - pos, 65535);
    bool last = pos + len == data.size();
    out += static_cast<char>(last ? 1 : 0);
    out += static_cast<char>(len & 0xFF);
    out += static_cast<char>(len >> 8);
    out += static_cast<char>(~len & 0xFF);
    out += static_cast<char>((~len >> 8) & 0xFF);
    out.append(data.substr(pos, len));
    pos += len;
  } while (pos < data.size());
  return out;
}

// One member of a hand-made archive: its name exactly as stored, the
// compression method, the bytes as stored, and the CRC and size of the
// data they stand for.
struct RawMember {
  std::string name;
  uint16_t method = 0;
  std::string stored;
  uint32_t crc = 0;
  uint32_t size = 0;
  uint16_t flags = 0;
};

inline RawMember Stored(std::string name, std::string_view data) {
  return {std::move(name), 0, std::string(data), Crc32(data), static_cast<uint32_t>(data.size()), 0};
}

inline RawMember Deflate64(std::string name, std::string_view data) {
  return {std::move(name), 9, StoredDeflateBlocks(data), Crc32(data), static_cast<uint32_t>(data.size()), 0};
}

inline void Put16(std::string& out, uint32_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}
inline void Put32(std::string& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// A complete archive: local headers with data, central directory, end
// record. Made on MS-DOS (version made by 0), as the old tools did.
inline std::string RawZip(const std::vector<RawMember>& members) {
  std::string body, central;
  for (const RawMember& m : members) {
    uint32_t offset = static_cast<uint32_t>(body.size());
    uint16_t needed = m.method == 9 ? 21 : 20;
    Put32(body, 0x04034b50);
    Put16(body, needed);
    Put16(body, m.flags);
    Put16(body, m.method);
    Put16(body, 0);       // time
    Put16(body, 0x2821);  // date: 1 Jan 2000
    Put32(body, m.crc);
    Put32(body, static_cast<uint32_t>(m.stored.size()));
    Put32(body, m.size);
    Put16(body, static_cast<uint32_t>(m.name.size()));
    Put16(body, 0);
    body += m.name;
    body += m.stored;

    Put32(central, 0x02014b50);
    Put16(central, 20);
    Put16(central, needed);
    Put16(central, m.flags);
    Put16(central, m.method);
    Put16(central, 0);
    Put16(central, 0x2821);
    Put32(central, m.crc);
    Put32(central, static_cast<uint32_t>(m.stored.size()));
    Put32(central, m.size);
    Put16(central, static_cast<uint32_t>(m.name.size()));
    Put16(central, 0);  // extra
    Put16(central, 0);  // comment
    Put16(central, 0);  // disk
    Put16(central, 0);  // internal attributes
    Put32(central, 0x20);  // archive bit
    Put32(central, offset);
    central += m.name;
  }
  std::string out = body + central;
  Put32(out, 0x06054b50);
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, static_cast<uint32_t>(members.size()));
  Put16(out, static_cast<uint32_t>(members.size()));
  Put32(out, static_cast<uint32_t>(central.size()));
  Put32(out, static_cast<uint32_t>(body.size()));
  Put16(out, 0);
  return out;
}

// An executable shell script standing in for unzip.
inline fs::path FakeProgram(const fs::path& dir, const std::string& name, const std::string& body) {
  fs::path path = dir / name;
  WriteBytes(path, "#!/bin/sh\n" + body + "\n");
  chmod(path.c_str(), 0755);
  return path;
}

}  // namespace zip_fixtures
