#pragma once

// Decodes the Ogg Speex file at `inputPath` into 16-bit PCM at `outputPath` (UTF-8 paths): a WAV
// file when the name ends ".wav" or ".WAV", bare little-endian samples otherwise. Diagnostics go to
// standard error. Returns
// - SpeexToWavDone when the input was read to its end: also when it held no Speex stream (no
//   output is created) and when pages before the last are damaged (what could be decoded is kept,
//   since part of a recording is still worth having);
// - SpeexToWavCutShort when the stream ends before its last page (the file was cut short, or its
//   last page is damaged): what could be decoded is written, and it is not the whole recording;
// - SpeexToWavNoAudio when the Speex stream holds no audio that decodes: nothing is written, since
//   a WAV file without samples is no recording;
// - SpeexToWavFailed when the input cannot be read, its header is unusable or claims more than any
//   encoder writes, a packet is larger than the decoder takes, or the output cannot be written.
// Unless it returns SpeexToWavDone or SpeexToWavCutShort it leaves nothing under `outputPath`,
// and an existing file there stays as it was.
int SpeexToWav(const char* outputPath, const char* inputPath);

inline constexpr int SpeexToWavDone = 0;
inline constexpr int SpeexToWavCutShort = 1;
inline constexpr int SpeexToWavFailed = -1;
inline constexpr int SpeexToWavNoAudio = -2;
