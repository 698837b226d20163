#pragma once
// The rows a run of catalog queries read, kept in memory, so that the same run can be done
// again without a session: same statements, same rows, same snapshot.
//
// A reader records by wrapping its queries in TVEXRecordingQuery; once the run has ended
// well it marks the recording finished. A TVEXReplayConnection then serves the finished
// recording to any number of runs, each on its own connection object and thread: a replay
// only reads the recording. A replayed run must open the statements of the recorded one in
// the same order with the same parameters; one that asks for anything else fails with
// EDatabaseError instead of reading rows that belong to another statement.

#include "access/vexDBEngine.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vex {

class TRecordedRows {
public:
  // One opened statement: its text, its parameters and the rows read of it. The values of
  // all rows lie one after the other in one text, each with its length in front (0: NULL),
  // so a large catalog costs its values and little besides.
  struct TResult {
    std::string Statement;
    std::vector<std::pair<std::string, std::optional<std::string>>> Params;
    std::vector<std::string> FieldNames;
    // Field name folded to lower case -> its first column.
    std::unordered_map<std::string, int> FieldIndex;
    std::string Values;
    std::vector<std::size_t> RowStarts; // offset of each row's first value in Values
    // The reader walked the rows to their end; otherwise only the rows it read are held.
    bool Complete = false;

    void AddRow(const TVEXQuery &query);
    // The values of row ROW, one per field.
    void ReadRow(std::size_t row, std::vector<std::optional<std::string_view>> &values) const;
  };

  // A new result for the statement QUERY has just opened; it lives as long as the recording.
  TResult &Add(TVEXQuery &query);
  void Clear();
  // The run that recorded ended well: the recording may be replayed.
  void Finish() { fFinished = true; }
  bool Finished() const { return fFinished && !fSpoiled; }
  // A query went back to rows it had passed: what it read is no longer in the order the
  // recording holds, and the recording is not replayed.
  void Spoil() { fSpoiled = true; }

  std::size_t Count() const { return fResults.size(); }
  const TResult &operator[](std::size_t index) const { return *fResults[index]; }

private:
  std::vector<std::unique_ptr<TResult>> fResults;
  bool fFinished = false;
  bool fSpoiled = false;
};

// The statement text of QUERY as one text, lines joined by line feeds.
std::string StatementOf(TVEXQuery &query);

// A query that does its work through INNER and records every row it reads into RECORDING.
class TVEXRecordingQuery : public TVEXQuery {
public:
  TVEXRecordingQuery(std::unique_ptr<TVEXQuery> inner, TRecordedRows &recording);

  std::string ClassName() const override { return "TVEXRecordingQuery"; }

  std::vector<std::string> &SQL() override { return fInner->SQL(); }
  bool Eof() const override { return fInner->Eof(); }
  void SetParamCheck(bool aValue) override { fInner->SetParamCheck(aValue); }
  void SetForwardOnly(bool aValue) override { fInner->SetForwardOnly(aValue); }
  bool ParamCheck() const override { return fInner->ParamCheck(); }
  TParams &Params() override { return fInner->Params(); }
  bool Active() const override { return fInner->Active(); }
  int FieldCount() const override { return fInner->FieldCount(); }
  TField &Fields(int index) const override { return fInner->Fields(index); }
  TField &FieldByName(const std::string &FieldName) const override { return fInner->FieldByName(FieldName); }
  TParam &ParamByName(const std::string &ParamName) override { return fInner->ParamByName(ParamName); }

  // A replay walks forward only: going back would read rows twice in another order.
  void First() override;
  void Last() override;
  void Next() override;
  void Open() override;
  void Close() override { fInner->Close(); }
  void ExecSQL() override;

private:
  void RecordCurrentRow();

  std::unique_ptr<TVEXQuery> fInner;
  TRecordedRows &fRecording;
  TRecordedRows::TResult *fResult = nullptr;
};

// A connection that serves a finished recording: every query it makes reads the next
// recorded result. Always connected; sessions, transactions and snapshots are nothing here
// (the recording holds one snapshot's rows). Opening it again starts at the first result.
class TVEXReplayConnection : public TVEXCustomConnection {
public:
  explicit TVEXReplayConnection(std::shared_ptr<const TRecordedRows> recording, TComponent *aOwner = nullptr);

  std::string ClassName() const override { return "TVEXReplayConnection"; }

  bool Connected() const override { return fOpen; }
  void SetConnected(bool aValue) override;
  bool Untouched() const override { return fOpen && fNext == 0; }
  std::unique_ptr<TVEXQuery> CreateQuery(TComponent *aOwner) override;

  // The recorded result that the statement of QUERY reads, the next one in order; raises
  // EDatabaseError when the recording holds another statement there, or none.
  const TRecordedRows::TResult &NextResult(TVEXQuery &query);

private:
  std::shared_ptr<const TRecordedRows> fRecording;
  std::size_t fNext = 0;
  bool fOpen = false;
};

} // namespace vex
