#pragma once
// The content digests the services put into their file records, each computed from the
// file's bytes by the algorithm its service publishes:
// - SHA-1 in lower-case hex: Box's "sha1", OneDrive's "sha1Hash" (which Graph writes in
//   upper case);
// - QuickXorHash in Base64: OneDrive's "quickXorHash". A 160-bit register; byte k of
//   the file is XORed in at bit (11 * k) mod 160, wrapping round the register's end;
//   the register is written little-endian and the file's length (64 bits,
//   little-endian) is XORed into its last eight bytes;
// - Dropbox's "content_hash": the SHA-256, in lower-case hex, of the concatenated
//   SHA-256 digests of the file's 4 MiB blocks (the last one shorter).
// A tree's file is read a piece at a time, so generated files of any size cost no
// memory, and each digest is kept with the file's revision.

#include "emulator/FileTree.h"

#include <string>

namespace fakecloud::digests {

enum class Kind {
    Sha1Hex,
    QuickXorBase64,
    DropboxContentHash,
};

std::string of(const FileTree& tree, const FileTree::Node& node, Kind kind);
std::string ofBytes(const std::string& bytes, Kind kind);

} // namespace fakecloud::digests
