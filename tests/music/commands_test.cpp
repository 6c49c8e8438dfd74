// PlayMidi and StopMidi against a recording MCI: the commands they send, with
// their flags and records. This binary links no MCI of ours; the
// mciSendCommandA below stands in for the system's.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "music/_midi.h"

namespace {

struct Sent {
  MCIDEVICEID device;
  UINT message;
  DWORD_PTR flags;
  bool hasRecord;
  // Copies of the record as the caller filled it in.
  MCI_OPEN_PARMS open;
  std::string type, element;
  MCI_PLAY_PARMS play;
};

std::vector<Sent> sent;
MCIDEVICEID idToWrite = 0;  // what the recording open writes into wDeviceID
MCIERROR openResult = 0;

}  // namespace

MCIERROR mciSendCommandA(MCIDEVICEID device, UINT message, DWORD_PTR flags, DWORD_PTR param) {
  Sent s{device, message, flags, param != 0, {}, {}, {}, {}};
  if (message == MCI_OPEN && param) {
    auto* open = reinterpret_cast<MCI_OPEN_PARMS*>(param);
    s.open = *open;
    if (open->lpstrDeviceType) s.type = open->lpstrDeviceType;
    if (open->lpstrElementName) s.element = open->lpstrElementName;
    open->wDeviceID = idToWrite;
    sent.push_back(s);
    return openResult;
  }
  if (message == MCI_PLAY && param) s.play = *reinterpret_cast<MCI_PLAY_PARMS*>(param);
  sent.push_back(s);
  return 0;
}

namespace {

HWND Window() { return reinterpret_cast<HWND>(std::uintptr_t{0x1234}); }

class MidiCommands : public testing::Test {
 protected:
  void SetUp() override {
    sent.clear();
    idToWrite = 0;
    openResult = 0;
    MidiDevice = 0;
  }
};

TEST_F(MidiCommands, PlaySendsOpenThenPlayWithTheirRecords) {
  idToWrite = 7;
  PlayMidi("music.mid", Window());
  ASSERT_EQ(sent.size(), 2u);

  const Sent& open = sent[0];
  EXPECT_EQ(open.device, 0u);
  EXPECT_EQ(open.message, 0x0803u);
  EXPECT_EQ(open.flags, 0x2200u);
  EXPECT_EQ(open.type, "sequencer");
  EXPECT_EQ(open.element, "music.mid");
  EXPECT_EQ(open.open.dwCallback, 0u);
  EXPECT_EQ(open.open.wDeviceID, 0u);
  EXPECT_EQ(open.open.lpstrAlias, nullptr);

  const Sent& play = sent[1];
  EXPECT_EQ(play.device, 7u);
  EXPECT_EQ(play.message, 0x0806u);
  EXPECT_EQ(play.flags, 5u);
  EXPECT_EQ(play.play.dwCallback, reinterpret_cast<DWORD_PTR>(Window()));
  EXPECT_EQ(play.play.dwFrom, 0u);
  EXPECT_EQ(play.play.dwTo, 0u);
  EXPECT_EQ(MidiDevice, 7);
}

// The device id is whatever the open left in the record, cut to 16 bits,
// whether or not the open reported success; the play goes to that id.
TEST_F(MidiCommands, DeviceIdIsTheRecordsLow16BitsWhateverTheOpenReturned) {
  struct Case {
    MCIDEVICEID written;
    MCIERROR result;
    std::uint16_t expected;
  };
  const Case cases[] = {
      {0, MCIERR_FILE_NOT_FOUND, 0},
      {0x12345, 0, 0x2345},
      {9, MCIERR_INVALID_FILE, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    SetUp();
    idToWrite = c.written;
    openResult = c.result;
    PlayMidi("music.mid", Window());
    EXPECT_EQ(MidiDevice, c.expected);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].message, MCI_PLAY);
    EXPECT_EQ(sent[1].device, c.expected);
  }
}

TEST_F(MidiCommands, SecondPlayWhileOpenSendsNothing) {
  idToWrite = 3;
  PlayMidi("music.mid", Window());
  sent.clear();
  PlayMidi("other.mid", nullptr);
  EXPECT_TRUE(sent.empty());
  EXPECT_EQ(MidiDevice, 3);
}

TEST_F(MidiCommands, StopClosesTheOpenDeviceOnce) {
  idToWrite = 3;
  PlayMidi("music.mid", Window());
  sent.clear();

  StopMidi();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].device, 3u);
  EXPECT_EQ(sent[0].message, 0x0804u);
  EXPECT_EQ(sent[0].flags, 0u);
  EXPECT_FALSE(sent[0].hasRecord);
  EXPECT_EQ(MidiDevice, 0);

  StopMidi();
  EXPECT_EQ(sent.size(), 1u);
  EXPECT_EQ(MidiDevice, 0);
}

TEST_F(MidiCommands, StopBeforePlaySendsNothing) {
  StopMidi();
  EXPECT_TRUE(sent.empty());
  EXPECT_EQ(MidiDevice, 0);
}

// After a failed open (id 0) there is nothing to close; a later play opens
// afresh.
TEST_F(MidiCommands, AfterAFailedOpenStopSendsNothingAndPlayTriesAgain) {
  openResult = MCIERR_FILE_NOT_FOUND;
  PlayMidi("music.mid", Window());
  sent.clear();
  StopMidi();
  EXPECT_TRUE(sent.empty());

  openResult = 0;
  idToWrite = 5;
  PlayMidi("music.mid", Window());
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].message, MCI_OPEN);
  EXPECT_EQ(MidiDevice, 5);
}

}  // namespace
