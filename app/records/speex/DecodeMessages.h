/*
 * Holds the format strings and fixed texts that the Speex decoding code writes to standard error,
 * shared by DecoderSetup, DecodeOutput and SpeexToWav. Entries with %d, %s or %ld go to fprintf
 * with matching arguments from their callers. The others go whole to fputs. Most carry their own
 * newline, so each is one line of output. The exceptions are Decoding, Mono, Stereo, Vbr and
 * NoVbr, which are written one after another to build a single line.
 */
#pragma once

// The decoder's diagnostics on standard error.
namespace SpeexDecode::Message {

inline constexpr const char* CannotReadHeader = "Cannot read header\n";
inline constexpr const char* UnknownMode = "Mode number %d does not (yet/any longer) exist in this version\n";
inline constexpr const char* UnknownVersion =
    "This file was encoded with Speex bit-stream version %d, which I don't know how to decode\n";
inline constexpr const char* NewerBitstream =
    "The file was encoded with a newer version of Speex. You need to upgrade in order to play it.\n";
inline constexpr const char* OlderBitstream = "The file was encoded with an older version of Speex. You would need "
                                              "to downgrade the version in order to play it.\n";
inline constexpr const char* DecoderInitFailed = "Decoder initialization failed.\n";
// Has no newline: Mono or Stereo follows and opens a parenthesis, then Vbr or NoVbr closes it and
// ends the line.
inline constexpr const char* Decoding = "Decoding %d Hz audio using %s mode";
inline constexpr const char* Mono = " (mono";
inline constexpr const char* Stereo = " (stereo";
inline constexpr const char* Vbr = ", VBR)\n";
inline constexpr const char* NoVbr = ")\n";
inline constexpr const char* BadComments = "Invalid/corrupted comments\n";
inline constexpr const char* DecodingError = "Decoding error: corrupted stream?\n";
inline constexpr const char* DecodingOverflow = "Decoding overflow: corrupted stream?\n";
inline constexpr const char* CannotSeek = "Cannot seek on wave file, size will be incorrect\n";
inline constexpr const char* SecondSeekFailed = "First seek worked, second didn't\n";
inline constexpr const char* NotSpeex = "This doesn't look like a Speex file\n";

// Hostile or broken input and failing files: the path or the figure, then the reason.
inline constexpr const char* FileFailed = "%s: %s\n";
// Takes the claimed count first, then MaxFramesPerPacket as the upper bound.
inline constexpr const char* BadFramesPerPacket =
    "Header claims %d frames per packet (0 to %d allowed): corrupted header?\n";
inline constexpr const char* BadExtraHeaders = "Header claims %d extra headers (0 to %d allowed): corrupted header?\n";
// %ld matches the long byte count of an ogg_packet.
inline constexpr const char* PacketTooLarge = "Packet of %ld bytes is larger than %d: corrupted stream?\n";
inline constexpr const char* CutShort =
    "The stream ends before its last page: the file is cut short, and only what could be read is kept\n";
inline constexpr const char* NoAudio = "The stream holds no audio that decodes: nothing is written\n";

} // namespace SpeexDecode::Message
