// Embedded references: numbers taken from registered variables ("=") and registered tune strings
// played in place ("X"), nested.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "errors/program_error.h"
#include "tune/tune_player.h"
#include "tests/tune/recording_tone_sink.h"

namespace {

std::string numberRef(std::uint8_t type, std::uint32_t index) {
  return "=" + referenceText(type, index);
}

std::string tuneRef(std::uint32_t index) { return "X" + referenceText(TuneReferenceType, index); }

class TuneReferencesTest : public testing::Test {
 protected:
  TuneReferencesTest() {
    references.int32Variables = {8, 70000};
    references.int16Variables = {16, -3};
    references.singleVariables = {7.5f, 8.5f, -1.0f};
    references.doubleVariables = {2.5, 3.5, 150.5, 65535.5};
  }

  // The full lengths of the events queued by `tune`, from the start settings.
  std::vector<std::uint32_t> lengths(const std::string& tune) {
    TuneState fresh;
    fresh.background = true;
    RecordingToneSink recorder;
    playTune(fresh, recorder, tune, references);
    std::vector<std::uint32_t> result;
    for (const ToneEvent& event : recorder.events)
      result.push_back(event.soundTicks + event.gapTicks);
    return result;
  }

  TuneReferences references;
  TuneState state;
  RecordingToneSink sink;
};

TEST(TuneReferenceText, IsTheTypeByteAndALittleEndianIndex) {
  EXPECT_EQ(referenceText(4, 0x04030201), std::string("\x04\x01\x02\x03\x04"));
  EXPECT_EQ(decodeLocator(std::string("\xff\x00\x00\x01", 4)), 0x010000ffu);
}

TEST_F(TuneReferencesTest, NumbersOfEveryTypeRoundHalfToEven) {
  EXPECT_EQ(lengths("L" + numberRef(Int32ReferenceType, 0) + "C"), std::vector<std::uint32_t>{145});
  EXPECT_EQ(lengths("L" + numberRef(Int16ReferenceType, 0) + "C"), std::vector<std::uint32_t>{72});
  EXPECT_EQ(lengths("C" + numberRef(SingleReferenceType, 0)), std::vector<std::uint32_t>{145});
  EXPECT_EQ(lengths("C" + numberRef(SingleReferenceType, 1)), std::vector<std::uint32_t>{145});
  EXPECT_EQ(lengths("C " + numberRef(DoubleReferenceType, 0)), std::vector<std::uint32_t>{582});
  EXPECT_EQ(lengths("C= " + referenceText(DoubleReferenceType, 1)),
            std::vector<std::uint32_t>{291});
  // Tempo 150.5 rounds to 150: a whole note of 932 ticks.
  EXPECT_EQ(lengths("T" + numberRef(DoubleReferenceType, 2) + "L1C"),
            std::vector<std::uint32_t>{932});
}

TEST_F(TuneReferencesTest, AnUnknownTypeByteLeavesTheNumberAbsentAndReadsOnAtTheLocator) {
  // C takes the default length, then the four locator bytes are read as notes.
  EXPECT_EQ(lengths("C=\x05"
                    "DDDD"),
            (std::vector<std::uint32_t>(5, 291)));
  EXPECT_EQ(lengths("C=" + referenceText(TuneReferenceType, 0x44444444)),
            (std::vector<std::uint32_t>(5, 291)));
}

TEST_F(TuneReferencesTest, FewerThanFiveCharactersLeaveTheNumberAbsent) {
  EXPECT_EQ(lengths("C=DDD"), (std::vector<std::uint32_t>(4, 291)));
  EXPECT_EQ(lengths("C= \tDDDD"), (std::vector<std::uint32_t>(5, 291)));
  EXPECT_THROW(lengths("L=DDD"), ProgramError);
}

TEST_F(TuneReferencesTest, AValueOutsideZeroTo65535IsAbsentAndTheLocatorIsReadOn) {
  const std::string outOfRange[] = {
      numberRef(Int32ReferenceType, 1), numberRef(Int16ReferenceType, 1),
      numberRef(SingleReferenceType, 2), numberRef(DoubleReferenceType, 3)};
  for (const std::string& ref : outOfRange) {
    // The note takes the default length; the locator's first byte, 1, is then no command.
    EXPECT_THROW(playTune(state, sink, "C" + ref, references), ProgramError);
    EXPECT_THROW(playTune(state, sink, "L" + ref, references), ProgramError);
  }
  EXPECT_EQ(sink.events, (std::vector<ToneEvent>(4, ToneEvent{1129, 255, 36})));
}

TEST_F(TuneReferencesTest, UnknownEntriesAreRefused) {
  EXPECT_THROW(playTune(state, sink, "C" + numberRef(Int32ReferenceType, 2), references),
               ProgramError);
  EXPECT_THROW(playTune(state, sink, tuneRef(0), references), ProgramError);
  // Without a registry every reference names an unknown entry.
  EXPECT_THROW(playTune(state, sink, "C" + numberRef(Int32ReferenceType, 0)), ProgramError);
  EXPECT_TRUE(sink.events.empty());
}

TEST_F(TuneReferencesTest, ReferencedStringsPlayInPlaceAndNest) {
  references.tuneStrings = {"L8 C " + tuneRef(1) + " E", "D"};
  playTune(state, sink, tuneRef(0) + "F X " + referenceText(TuneReferenceType, 1), references);
  EXPECT_EQ(
      sink.events,
      (std::vector<ToneEvent>{
          {1129, 127, 18}, {1004, 127, 18}, {903, 127, 18}, {847, 127, 18}, {1004, 127, 18}}));
  // Only the end of the string given to playTune waits.
  EXPECT_EQ(sink.waitsAfter, (std::vector<std::size_t>{5}));
}

TEST_F(TuneReferencesTest, SettingsChangedInAReferencedStringDecideTheEnd) {
  references.tuneStrings = {"C MB"};
  playTune(state, sink, tuneRef(0), references);
  EXPECT_TRUE(sink.waitsAfter.empty());
  EXPECT_TRUE(state.background);
}

TEST_F(TuneReferencesTest, NestingDeeperThanTheLimitIsRefused) {
  references.tuneStrings = {"C" + tuneRef(0)};
  EXPECT_THROW(playTune(state, sink, tuneRef(0), references), ProgramError);
  EXPECT_EQ(sink.events.size(), MaxTuneNesting);
  EXPECT_TRUE(sink.waitsAfter.empty());
}

TEST_F(TuneReferencesTest, AChainThatDoublesItsWorkAtEveryLevelIsCutOff) {
  // Each string refers twice to the next: shallow, but 2^21 strings to play.
  constexpr std::uint32_t Levels = 20;
  for (std::uint32_t level = 0; level < Levels; ++level) {
    references.tuneStrings.push_back("C" + tuneRef(level + 1) + tuneRef(level + 1));
  }
  references.tuneStrings.push_back("C");
  EXPECT_THROW(playTune(state, sink, tuneRef(0), references), ProgramError);
  EXPECT_EQ(sink.events.size(), MaxTuneReferencesPerCall);
  EXPECT_TRUE(sink.waitsAfter.empty());
}

TEST_F(TuneReferencesTest, XNeedsTypeByteThreeAndFiveCharacters) {
  references.tuneStrings = {"D"};
  EXPECT_THROW(playTune(state, sink, "X" + referenceText(Int32ReferenceType, 0), references),
               ProgramError);
  EXPECT_THROW(
      playTune(state, sink, "X" + referenceText(TuneReferenceType, 0).substr(0, 4), references),
      ProgramError);
  EXPECT_TRUE(sink.events.empty());
}

TEST_F(TuneReferencesTest, AnArgumentDoesNotReachPastTheEndOfAReferencedString) {
  references.tuneStrings = {"L"};
  EXPECT_THROW(playTune(state, sink, tuneRef(0) + "8", references), ProgramError);
}

}  // namespace
