// HMODEM: one block transfer between host and device over HCOMM, in either
// direction. The device's firmware speaks the same protocol, so every byte
// here is what the device expects.
//
//   receiver            sender
//   'C'          ->
//                <-     0x00                 lead byte: a header block follows if ACKed
//   ACK          ->
//                <-     header(128) CRC(2)   items: tag, length (u16 LE each), value (LE)
//   ACK          ->
//                <-     SOH|STX n ~n data(128|1024) CRC(2)    n = 1, 2, ... modulo 256
//   ACK|NAK      ->                          the sender may be one block ahead
//                <-     0x03                 after an error: resynchronise
//                <-     EOT                  (NAKed once, then repeated, when options bit 0)
//   ACK          ->
//   ESC either way ends the transfer.
//
// CRCs are CRC-16/XMODEM, high byte first. Results are wire::hmodem codes
// (4 is success); retry texts go to HTRANSFER_STATUS::RetryWarning. One
// object serves one transfer; the link interfaces are not owned.
#pragma once

#include <cstddef>
#include <optional>

class HCOMM;
class HCOMMAND_HANDLER;
class HSTRING;
class HTRANSFER_STATUS;

class HMODEM {
public:
    HMODEM(HCOMM* link, HTRANSFER_STATUS* status, HCOMMAND_HANDLER* handler);
    ~HMODEM();
    HMODEM(const HMODEM&) = delete;
    HMODEM& operator=(const HMODEM&) = delete;

    void SetDefaults();

    // leadIn (may be null or empty) is written before the wait for 'C': the
    // command that makes the device start receiving. The caller's data are
    // never changed; compression works on a copy and is used only when it
    // makes the data shorter.
    int Send(HSTRING* data, HSTRING* leadIn, bool waitForCompletion, bool useHeader, int method);
    int Send(const unsigned char* data, unsigned int length, HSTRING* leadIn, bool waitForCompletion, bool useHeader,
             int method);

    // data receives the restored bytes; maximum is lowered to data's capacity,
    // and a data string that grows by itself is given room for what the header
    // announces, never above maximum. Accepted blocks stay in data when the
    // transfer fails.
    int Receive(HSTRING* data, unsigned int maximum);

    // The sender's wait for one answer byte: 24 ACK, 25 NAK, 10 ESC,
    // 11 stopped (after Abort), 26 no answer within seconds.
    int WaitForResponse(unsigned int seconds, unsigned int total);

    // The sender's stop: flush both ways, drain the input, ESC, ESC.
    void Abort();

    // Settings (SetDefaults gives each its value).
    bool Pipelining;  // write the next block before the previous answer
    bool PipeliningOffAfterError;
    bool SmallBlocksOnly;         // SOH blocks only
    bool SmallBlocksOnLastRetry;  // switch to SOH blocks with one retry left
    unsigned int ByteTimeoutMs;
    unsigned int RetryLimit;
    unsigned int StartWaitSeconds;
    unsigned int AnnouncedLength = 0;  // the receiver's total, from the header (tag 100)
    unsigned int AnswerWaitSeconds;
    unsigned int CompletionWaitSeconds;

    HCOMM* Link;
    HTRANSFER_STATUS* Status;
    HCOMMAND_HANDLER* Handler;

    // Bytes in blocks for length bytes of data: what tag 100 announces.
    static unsigned int PaddedTotal(unsigned int length, bool smallBlocksOnly);

private:
    // Each side's phases, as drawn above, over the state of one transfer
    // (defined in HModem.cpp).
    struct Outgoing;
    struct Incoming;

    int TransmitBlocks(const unsigned char* data, unsigned int length, const unsigned char* leadIn,
                       unsigned int leadInLength, bool waitForCompletion, bool useHeader, int method);
    std::optional<int> AwaitStart(unsigned int total);
    bool OfferHeader(Outgoing& out);
    bool SendData(Outgoing& out);
    void WriteBlock(Outgoing& out);
    bool TakeAck(Outgoing& out);
    bool CountFailure(Outgoing& out, int answer);
    bool Resynchronise(Outgoing& out);
    void StopSending(Outgoing& out);
    int SendEnd(Outgoing& out, bool waitForCompletion);

    int ReceiveBlocks(HSTRING* data, unsigned int maximum);
    std::optional<int> RequestStart(Incoming& in);
    std::optional<int> ReceiveHeader(Incoming& in);
    bool MakeRoom(Incoming& in);
    void ReceiveData(Incoming& in);
    void TakeEnd(Incoming& in);
    void TakeEscape(Incoming& in);
    void TakeRecovery(Incoming& in);
    void ReceiveBlock(Incoming& in, unsigned size);
    bool TakeBlockNumber(Incoming& in, unsigned char number);
    void TakeBlock(Incoming& in, unsigned size, unsigned sentCrc, unsigned wireNumber);
    bool ReadWork(Incoming& in, unsigned size);
    bool MayGoOn(unsigned done);
    void StopReceiving(Incoming& in);
    int Restore(Incoming& in);

    // One protocol read, reported to the status interface. A read the link
    // refuses marks it lost: every wait then ends at once.
    bool ReadBytes(HSTRING* into, unsigned int count, unsigned int timeoutMs);
    bool ReadByte(unsigned int timeoutMs, unsigned char* byte);
    bool WriteByte(unsigned char byte);
    bool WriteBytes(const unsigned char* bytes, unsigned int length);
    // Reads until a read brings nothing.
    void Drain(unsigned int pieceBytes, unsigned int timeoutMs);
    void Warn(const char* text);
    void GiveUp();  // ESC, one read, ESC

    bool LinkLost = false;
};
