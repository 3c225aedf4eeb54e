// The modem's side of the dialogue, free of any terminal: bytes in, reply bytes out.
#pragma once

#include "ModemEmulator.h"

#include <string>
#include <string_view>
#include <vector>

class ModemDialogue {
public:
    ModemDialogue(std::vector<EmulatedCall> calls, ModemOptions options);

    // Takes bytes from the program and returns what the modem sends back.
    std::string Receive(std::string_view bytes);
    // The program let go of the line: a page request in progress is dropped, and so is any
    // talk without end.
    void HangUp();
    // What the modem sends without being asked while the program sends nothing: the talk of a
    // reply without end, or the data of a page without end; empty otherwise.
    std::string Unprompted();

    const std::vector<std::string>& Commands() const { return commands; }
    int StoredCallCount() const { return static_cast<int>(calls.size()); }
    const std::string& StoredString(int slot) const { return storedStrings.at(slot - 1); }

private:
    std::string ReceiveByte(char byte);
    std::string Answer(const std::string& line);
    bool Refused(const std::string& command) const;
    std::string AnswerFaxCommand(const std::string& command);
    std::string SelectCall(const std::string& number);
    std::string RequestPage();
    std::string SendPage();
    std::string Report(const std::string& name, const std::string& value) const;
    std::string Listing() const;
    std::string ListingItem(int slot) const;
    std::string StoreString(const std::string& command);

    std::vector<EmulatedCall> calls;
    ModemOptions options;
    std::array<std::string, 3> storedStrings;
    std::vector<std::string> commands;
    std::string line;
    bool faxMode = false;
    bool awaitingDc2 = false;
    bool silent = false;
    bool talking = false;   // a reply that never ends
    bool streaming = false; // a page that never ends
    int selectedCall = 0; // 1-based; 0 when none
    bool counted = false; // AT+PCALL=? was answered once
    size_t nextPage = 0;
};

// The page data with every DLE doubled, then DLE ETX.
std::string EscapePage(const std::vector<uint8_t>& data);

// Coded lines of a one-dimensional T.4 page (least significant bit first): the runs of
// back-to-back EOLs less the closing one (RTC).
int CountCodedLines(const std::vector<uint8_t>& data);
