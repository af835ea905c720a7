#pragma once

// Decodes the Ogg Speex file at `inputPath` into 16-bit PCM at `outputPath` (UTF-8 paths): a WAV
// file when the name ends ".wav" or ".WAV", bare little-endian samples otherwise. Diagnostics go to
// standard error. Returns SpeexToWavDone when the input was read to its end: also when it held no
// Speex stream (no output is created) and when pages before the last are damaged (what could be
// decoded is kept, since part of a recording is still worth having). Returns SpeexToWavFailed when
// the input cannot be read, its header is unusable or claims more than any encoder writes, a
// packet is larger than the decoder takes, the stream ends before its last page (the file is cut
// short), or the output cannot be written; a failure leaves nothing under `outputPath`, and an
// existing file there stays as it was.
int SpeexToWav(const char* outputPath, const char* inputPath);

inline constexpr int SpeexToWavDone = 0;
inline constexpr int SpeexToWavFailed = -1;
