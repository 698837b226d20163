/*
 * Records query results while a live run reads them and plays them back later by position. A
 * recording query forwards to an inner query. On Open and each Next it appends the current row to
 * a result in the shared recording, each value stored as a variable-length size followed by its
 * bytes; ExecSQL adds a result with no rows. A replay connection gives its replay queries the
 * results in recorded order through NextResult, which first compares statement text and parameter
 * values. The replay query decodes one row at a time into a vector of views that its fields read
 * by column.
 */
#include "access/vexRecordedRows.h"

#include "schema/vexTextHelpers.h"

#include <cstdint>

namespace vex {

namespace {

// A value's length in front of it, seven bits a byte, the last byte without its high bit;
// 0 stands for NULL, any other N for a text of N - 1 bytes.
void AppendLength(std::string &out, std::size_t value) {
  // Low bits go first. For example, 300 is stored as 0xAC (44 with the high bit set), then 0x02;
  // any value below 128 takes one byte.
  while (value >= 0x80) {
    out.push_back(static_cast<char>((value & 0x7F) | 0x80));
    value >>= 7;
  }
  out.push_back(static_cast<char>(value));
}

// Decodes in place and moves AT past the length bytes, so the caller reads the value from AT. For
// 0xAC 0x02: 44, then 2 shifted by 7 gives 256, so 300.
std::size_t ReadLength(const std::string &in, std::size_t &at) {
  std::size_t value = 0;
  for (int shift = 0;; shift += 7) {
    const auto byte = static_cast<unsigned char>(in[at++]);
    value |= static_cast<std::size_t>(byte & 0x7F) << shift;
    if ((byte & 0x80) == 0)
      return value;
  }
}

EDatabaseError ReplayError(const std::string &what, const std::string &statement) {
  // Every replay failure shares this prefix and carries the statement text, so the error shows
  // which statement could not be served.
  return EDatabaseError("The catalog rows read before cannot serve this read: " + what, {}, statement);
}

} // namespace

// ---------------------------------------------------------------------------------------
// TRecordedRows

void TRecordedRows::TResult::AddRow(const TVEXQuery &query) {
  // The row's start is pushed before any value, so RowStarts[n] is the offset of row n's first
  // length prefix.
  RowStarts.push_back(Values.size());
  const int count = static_cast<int>(FieldNames.size());
  for (int i = 0; i < count; ++i) {
    // Text gives nullopt for NULL. Lengths are shifted by one so that NULL (0) and an empty text
    // (1) stay apart: "abc" is stored as the byte 4 followed by abc.
    const std::optional<std::string_view> text = query.Fields(i).Text();
    if (!text) {
      AppendLength(Values, 0);
      continue;
    }
    AppendLength(Values, text->size() + 1);
    Values.append(*text);
  }
}

void TRecordedRows::TResult::ReadRow(std::size_t row, std::vector<std::optional<std::string_view>> &values) const {
  values.clear();
  // AT walks through Values and is moved on both by ReadLength and by each value's length.
  std::size_t at = RowStarts[row];
  for (std::size_t i = 0; i < FieldNames.size(); ++i) {
    const std::size_t length = ReadLength(Values, at);
    if (length == 0) {
      values.emplace_back(std::nullopt);
      continue;
    }
    // The views point into Values, so they stay valid only while this result is not changed; the
    // next ReadRow call refills the same vector.
    values.emplace_back(std::string_view(Values).substr(at, length - 1));
    at += length - 1;
  }
}

TRecordedRows::TResult &TRecordedRows::Add(TVEXQuery &query) {
  auto result = std::make_unique<TResult>();
  // The statement and its parameter values are captured when the query opens; NextResult later
  // compares a replayed query against exactly these.
  result->Statement = StatementOf(query);
  TParams &params = query.Params();
  for (std::size_t i = 0; i < params.Count(); ++i)
    result->Params.emplace_back(params[i].Name(), params[i].Value());
  const int count = query.FieldCount();
  for (int i = 0; i < count; ++i) {
    // FieldIndex keys are lower-cased, so a lookup in any letter case finds the column.
    result->FieldNames.push_back(query.Fields(i).FieldName());
    // A repeated name keeps its first column, as the driver's queries do.
    result->FieldIndex.emplace(LowerAscii(result->FieldNames.back()), i);
  }
  // Results are held by unique_ptr, so the reference returned stays valid when later Adds grow the
  // vector; the recording query keeps it as fResult.
  fResults.push_back(std::move(result));
  return *fResults.back();
}

void TRecordedRows::Clear() {
  fResults.clear();
  // Clear also resets both flags, so a new recording cannot be replayed until Finish is called
  // again.
  fFinished = false;
  fSpoiled = false;
}

std::string StatementOf(TVEXQuery &query) {
  // Every line gets a trailing line feed, the last one included: {"select 1"} gives "select 1\n".
  // Replay compares this text exactly, so a change in spacing or in how lines are split counts as
  // another statement.
  std::string text;
  for (const std::string &line : query.SQL())
    text += line + "\n";
  return text;
}

// ---------------------------------------------------------------------------------------
// TVEXRecordingQuery

TVEXRecordingQuery::TVEXRecordingQuery(std::unique_ptr<TVEXQuery> inner, TRecordedRows &recording)
    : fInner(std::move(inner)), fRecording(recording) {}

void TVEXRecordingQuery::RecordCurrentRow() {
  // After ExecSQL, fResult is null, so a Next on that query records nothing.
  if (fResult == nullptr)
    return;
  // Reaching Eof marks the result complete instead of adding a row. A reader that stops before Eof
  // leaves the result incomplete, and the replay then refuses to read past the rows it holds.
  if (fInner->Eof())
    fResult->Complete = true;
  else
    fResult->AddRow(*fInner);
}

void TVEXRecordingQuery::Open() {
  // Cleared before the inner Open, so if that Open raises, no result of the previous statement
  // takes further rows.
  fResult = nullptr;
  fInner->Open();
  // The result is added only after Open, when the field names are known; the first row, or Eof, is
  // recorded at once.
  fResult = &fRecording.Add(*fInner);
  RecordCurrentRow();
}

void TVEXRecordingQuery::Next() {
  // Next at Eof does nothing, so completion is never recorded twice and the inner query does not
  // move.
  if (fInner->Eof())
    return;
  fInner->Next();
  RecordCurrentRow();
}

void TVEXRecordingQuery::First() {
  // Going back spoils the whole recording, not just this result: Finished() stays false until
  // Clear.
  fRecording.Spoil();
  fInner->First();
}

void TVEXRecordingQuery::Last() {
  fRecording.Spoil();
  fInner->Last();
}

void TVEXRecordingQuery::ExecSQL() {
  fResult = nullptr;
  fInner->ExecSQL();
  // The result is marked complete with no rows, so a replayed ExecSQL uses up one result at the
  // same position.
  fRecording.Add(*fInner).Complete = true;
}

// ---------------------------------------------------------------------------------------
// The replay

namespace {

class TReplayField final : public TField {
public:
  TReplayField(std::string name, const std::vector<std::optional<std::string_view>> &values, std::size_t column)
      : TField(std::move(name)), fValues(values), fColumn(column) {}

  std::optional<std::string_view> Text() const override {
    // fValues is the replay query's current-row vector, so the field reads whatever row is loaded.
    // After Close or at Eof the vector is empty and the field reads as NULL.
    return fColumn < fValues.size() ? fValues[fColumn] : std::nullopt;
  }

private:
  const std::vector<std::optional<std::string_view>> &fValues; // the query's current row
  std::size_t fColumn;
};

class TVEXReplayQuery final : public TVEXQuery {
public:
  TVEXReplayQuery(TVEXReplayConnection &connection, TComponent *aOwner) : TVEXQuery(aOwner) {
    SetConnection(&connection);
  }

  std::string ClassName() const override { return "TVEXReplayQuery"; }

  bool Eof() const override { return fEof; }
  bool Active() const override { return fResult != nullptr; }
  int FieldCount() const override { return static_cast<int>(fFields.size()); }
  TField &Fields(int index) const override {
    // An index out of range goes to the base class, which raises EDatabaseError.
    if (index < 0 || index >= FieldCount())
      return TVEXQuery::Fields(index);
    return *fFields[static_cast<std::size_t>(index)];
  }
  TField &FieldByName(const std::string &FieldName) const override {
    if (fResult == nullptr)
      throw EDatabaseError(ClassName() + ": query is not open (field " + FieldName + ")");
    // fBySpelling caches the exact spelling asked for, so repeated lookups skip lower-casing;
    // Close clears it together with the fields it indexes.
    if (const auto known = fBySpelling.find(FieldName); known != fBySpelling.end())
      return *fFields[known->second];
    const auto found = fResult->FieldIndex.find(LowerAscii(FieldName));
    if (found == fResult->FieldIndex.end())
      return TVEXQuery::FieldByName(FieldName);
    fBySpelling.emplace(FieldName, static_cast<std::size_t>(found->second));
    return *fFields[static_cast<std::size_t>(found->second)];
  }
  // A parameter is known by its name alone: the recording holds the values to match.
  TParam &ParamByName(const std::string &ParamName) override { return Params().Add(ParamName); }

  void Open() override {
    // Close runs first, so fields and values of a previous result never outlive it.
    Close();
    if (fConnection == nullptr)
      throw EDatabaseError(ClassName() + ": no connection assigned");
    // The constructor sets a TVEXReplayConnection as the connection. NextResult raises before any
    // field is built when the statement or its parameters do not match.
    fResult = &static_cast<TVEXReplayConnection *>(fConnection)->NextResult(*this);
    for (std::size_t i = 0; i < fResult->FieldNames.size(); ++i)
      fFields.push_back(std::make_unique<TReplayField>(fResult->FieldNames[i], fValues, i));
    fRow = 0;
    LoadRow();
  }
  void Next() override {
    if (fResult == nullptr || fEof)
      return;
    ++fRow;
    LoadRow();
  }
  void Close() override {
    fResult = nullptr;
    fFields.clear();
    fBySpelling.clear();
    fValues.clear();
    fEof = true;
  }
  void ExecSQL() override {
    Close();
    if (fConnection == nullptr)
      throw EDatabaseError(ClassName() + ": no connection assigned");
    // The result is not kept: a statement run with ExecSQL only takes its turn in the order.
    static_cast<TVEXReplayConnection *>(fConnection)->NextResult(*this);
  }
  // The recording holds each row once in forward order, so moving back raises; Last does the same
  // through First.
  void First() override { throw EDatabaseError(ClassName() + ": recorded rows are read forward only"); }
  void Last() override { First(); }

private:
  void LoadRow() {
    // For example, with three recorded rows, fRow 0 to 2 load values. fRow 3 sets Eof and raises
    // unless the result was recorded as complete.
    if (fRow < fResult->RowStarts.size()) {
      fResult->ReadRow(fRow, fValues);
      fEof = false;
      return;
    }
    fValues.clear();
    fEof = true;
    // The recording run stopped reading here; a replay that reads on is not the same run.
    if (!fResult->Complete)
      throw ReplayError("this read goes on past the rows the recorded one read", fResult->Statement);
  }

  const TRecordedRows::TResult *fResult = nullptr;
  std::size_t fRow = 0;
  bool fEof = true;
  std::vector<std::optional<std::string_view>> fValues;
  std::vector<std::unique_ptr<TReplayField>> fFields;
  mutable std::unordered_map<std::string, std::size_t> fBySpelling;
};

} // namespace

TVEXReplayConnection::TVEXReplayConnection(std::shared_ptr<const TRecordedRows> recording, TComponent *aOwner)
    : TVEXCustomConnection(aOwner), fRecording(std::move(recording)) {
  // The type is PostgreSQL, so TestConnectInfo runs its version query here, and that query replays
  // only if the recording holds it next.
  fDatabaseType = dbPostgreSQL;
  fConnectionType = cnZEOS;
}

void TVEXReplayConnection::SetConnected(bool aValue) {
  // Only a change from closed to open resets the position; setting true while already open leaves
  // the replay where it is.
  if (aValue && !fOpen)
    fNext = 0;
  fOpen = aValue;
}

std::unique_ptr<TVEXQuery> TVEXReplayConnection::CreateQuery(TComponent *aOwner) {
  return std::make_unique<TVEXReplayQuery>(*this, aOwner);
}

const TRecordedRows::TResult &TVEXReplayConnection::NextResult(TVEXQuery &query) {
  const std::string statement = StatementOf(query);
  // The recording is shared and only read; fNext belongs to this connection, so each replaying
  // connection keeps its own position.
  if (fRecording == nullptr || !fRecording->Finished())
    throw ReplayError("the read that recorded them did not end well", statement);
  if (!fOpen)
    throw ReplayError("the connection is closed", statement);
  if (fNext >= fRecording->Count())
    throw ReplayError("the recorded read ended before this statement", statement);
  const TRecordedRows::TResult &result = (*fRecording)[fNext];
  if (result.Statement != statement)
    throw ReplayError("the recorded read ran another statement here", statement);
  TParams &params = query.Params();
  // Only recorded parameters are checked. A parameter the query lacks counts as no value and so
  // matches a recorded NULL; extra parameters on the replayed query are not compared.
  for (const auto &[name, value] : result.Params) {
    const TParam *param = params.FindParam(name);
    if ((param == nullptr ? std::optional<std::string>() : param->Value()) != value)
      throw ReplayError("the recorded read ran this statement with another value of :" + name, statement);
  }
  // The position moves only after every check passes, so a request that raises leaves fNext
  // unchanged.
  ++fNext;
  return result;
}

} // namespace vex
