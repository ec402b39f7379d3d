/*
 * Keeps one decoder, encoder, string stream and lookahead stream made together; TextToObject loads
 * text into the same stream pair on each call, and ObjectToText hands the object to the encoder.
 */
#include "script/ObjectText.h"

#include "script/LookaheadStream.h"
#include "script/StreamDecoder.h"
#include "script/StreamEncoder.h"
#include "script/StringStream.h"

TSLObjectText::TSLObjectText()
    : decoder_(new TSLStreamDecoder(false)),
      encoder_(new TSLStreamEncoder(false)),
      stream_(new TSLStringStream(false)),
      lookahead_(new TSLLookaheadStream(false)) {
  decoder_->InstallStandardSyntax();
}

TSLObjectText::~TSLObjectText() = default;

TSLObject* TSLObjectText::TextToObject(std::string text, bool withDebugInfo) {
  stream_->SetText(std::move(text));
  lookahead_->SetSource(stream_.get());
  // Closes the string stream on every exit, including an exception from decoding.
  struct CloseAfter {
    TSLStringStream& stream;
    ~CloseAfter() { stream.Close(); }
  } closeAfter{*stream_};
  return decoder_->DecodeChecked(*lookahead_, withDebugInfo);
}

std::string TSLObjectText::ObjectToText(TSLObject* object) { return encoder_->EncodeToText(object); }
