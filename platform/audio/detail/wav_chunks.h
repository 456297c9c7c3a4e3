// A look at a WAV file's chunk structure before the decoder reads it. The
// decoder allocates what each chunk header claims before it reads a byte,
// so a 100-byte file claiming a 4 GB chunk takes 4 GB; such files (and files
// past the content size limit) are refused here with a clear error.
#pragma once
#include <string>

namespace platform::detail {

// False with `error` set when a chunk claims more bytes than the file holds
// or the file is larger than the content limit. Files that are not RIFF at
// all pass: the decoder names their fault itself.
bool WavChunksFit(const std::string& path, std::string& error);

}  // namespace platform::detail
