#pragma once

#include "app/records/calls/RecordingFiles.h"

// Converting one recording of the call-record page into a WAV file with the recording decoder.
namespace CallRecords {

enum class ConversionResult {
    Converted,
    SourceMissing,
    // The target is the recording itself: converting would destroy it.
    TargetIsSource,
    // The recording lost its end: what could be read was converted, and it is not all of it.
    CutShort,
    // The decoder could not read the recording or its header, or could not write the target.
    DecoderFailed,
    // The recording holds no sound that decodes; nothing was written.
    NoAudio,
    // The decoder read the file to its end without finding a Speex stream; nothing was written.
    NoSpeexStream,
};

// Decodes the source into the target, which is replaced only when the decoding succeeds.
ConversionResult Convert(const Conversion& conversion);

} // namespace CallRecords
