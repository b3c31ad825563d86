// Each detail line reaches the trace file in one write, so that it stays
// whole when connections share the file; a text too long for a line goes
// out as a write of its own, after what was built before it.

#include <string.h>

#include "formatter_test.h"
#include "support/import_hook.h"

namespace {

typedef BOOL(WINAPI* WriteFileFunction)(HANDLE, LPCVOID, DWORD, LPDWORD, LPOVERLAPPED);

WriteFileFunction originalWriteFile = nullptr;
std::vector<std::string>* recordedWrites = nullptr;

BOOL WINAPI RecordingWriteFile(HANDLE file, LPCVOID bytes, DWORD count, LPDWORD written,
                               LPOVERLAPPED overlapped) {
  if (recordedWrites != nullptr) {
    recordedWrites->emplace_back(static_cast<const char*>(bytes), count);
  }
  return originalWriteFile(file, bytes, count, written, overlapped);
}

class LinePiecesTest : public FormatterTest {
 protected:
  // The writes that sending `command` makes, without the timing suffix.
  std::vector<std::string> WritesOf(int32_t command) {
    std::vector<std::string> writes;
    {
      ScopedImportHook hook("kernel32.dll", "WriteFile",
                            reinterpret_cast<void*>(&RecordingWriteFile));
      originalWriteFile = hook.Original<WriteFileFunction>();
      recordedWrites = &writes;
      SendAsBuilt(command);
      recordedWrites = nullptr;
    }
    std::vector<std::string> lines;
    for (const std::string& write : writes) {
      if (write != kTimed) lines.push_back(write);
    }
    return lines;
  }
};

TEST_F(LinePiecesTest, EveryLineIsOneWrite) {
  request.TextPointer(0x1AF, "u").TextPointer(0x1B7, "UID=u;PWD=secret;DSN=d");
  EXPECT_EQ((std::vector<std::string>{Line("CONNECT TO TRACE SAMPLE:"), Line("USERID=u"),
                                      Line("DBPARM=UID=u;PWD=********;DSN=d")}),
            WritesOf(3));

  unsigned char* id = Column("ID", 5);
  PutInt(id, 0x04, 7);
  unsigned char* name = Column("NAME", 2, 20);
  int32_t value = 42;
  int32_t null = -1;
  SetValue(id, &value, nullptr);
  SetValue(name, nullptr, &null);
  request.Pointer(host::kColumnList, request.HostList({id, name}));
  EXPECT_EQ((std::vector<std::string>{
                Line("DESCRIBE:"),
                Line("name=ID,objid=7,len=4,type=LONG,qxt=5,dbt=0,ct=0,prec=0,scale=0"),
                Line("name=NAME,len=20,type=VCHAR,qxt=2,dbt=0,ct=0,prec=0,scale=0")}),
            WritesOf(22));
  EXPECT_EQ((std::vector<std::string>{Line("FETCH NEXT:"), Line("\tID=42\tNAME=NULL")}),
            WritesOf(23));

  request.TextPointer(host::kFirstArgument, "SELECT 1");
  request.Pointer(host::kSecondArgument,
                  request.HostList({BindParameter(2, 3, "P1", request.Keep("abc")),
                                    BindParameter(5, 4, "P2", nullptr, -1)}));
  EXPECT_EQ((std::vector<std::string>{Line("PREPARE WITH BIND VARIABLES:"), Line("SELECT 1"),
                                      Line("VCHAR Length=3 ID=P1 *abc*"),
                                      Line("LONG Length=4 ID=P2 (NULL)")}),
            WritesOf(224));

  unsigned char* parameter = request.Record(0x2C);
  PutInt(parameter, 0x10, 5);
  request.TextPointer(0x1C3, "P1").Pointer(host::kSecondArgument, request.HostList({parameter}));
  EXPECT_EQ((std::vector<std::string>{Line("EXECUTE REMOTE PROCEDURE: P1"), "\r\n TYPE LONG "}),
            WritesOf(248));
}

TEST_F(LinePiecesTest, ATextLongerThanALineIsAWriteOfItsOwn) {
  std::string name(1500, 'N');
  unsigned char* column = Column(name.c_str(), 1, 8);
  request.Pointer(host::kColumnList, request.HostList({column}));
  EXPECT_EQ((std::vector<std::string>{Line("DESCRIBE:"), Line("name="), name,
                                      ",len=8,type=CHAR,qxt=1,dbt=0,ct=0,prec=0,scale=0"}),
            WritesOf(22));

  std::string password(1200, 'p');
  request.TextPointer(0x1AF, "").TextPointer(0x1B7, "UID=u;PWD=" + password + ";DSN=" + name);
  EXPECT_EQ((std::vector<std::string>{Line("CONNECT TO TRACE SAMPLE:"), Line("DBPARM="),
                                      "UID=u;PWD=********;DSN=" + name}),
            WritesOf(3));
}

}  // namespace
