// Passwords in the DBMS parameters never reach the trace; every other byte
// of the parameters does.

#include <string.h>

#include "formatter_test.h"

namespace {

struct MaskCase {
  const char* dbParm;
  const char* traced;
};

class PasswordMaskTest : public FormatterTest {
 protected:
  // The DBPARM line that DBI_CONNECT writes for `dbParm`.
  std::string ConnectDbParm(const std::string& dbParm) {
    request.TextPointer(BlockField::DbParm, dbParm);
    Mark();
    SendAsBuilt(DBI_CONNECT);
    std::string trace = SinceMark();
    std::string opening = Line("CONNECT TO TRACE SAMPLE:") + Line("DBPARM=");
    if (trace.compare(0, opening.size(), opening) != 0 ||
        trace.size() < opening.size() + strlen(kTimed)) {
      ADD_FAILURE() << "unexpected trace: " << Escaped(trace);
      return "";
    }
    return trace.substr(opening.size(), trace.size() - opening.size() - strlen(kTimed));
  }

  void ExpectMasked(const MaskCase* cases, size_t count) {
    for (size_t i = 0; i < count; ++i) {
      SCOPED_TRACE(Escaped(cases[i].dbParm));
      EXPECT_TRUE(SameBytes(cases[i].traced, ConnectDbParm(cases[i].dbParm)));
    }
  }
};

TEST_F(PasswordMaskTest, PasswordValuesAreMaskedAndEverythingElseStays) {
  const MaskCase cases[] = {
      {"DisableBind=1,StaticBind=0", "DisableBind=1,StaticBind=0"},
      {"PWD=secret", "PWD=********"},
      {"UID=u;PWD=secret;DSN=d", "UID=u;PWD=********;DSN=d"},
      {"pwd=a;Password=longer secret;PASSWORD=ccc",
       "pwd=********;Password=********;PASSWORD=********"},
      {"PWD=\"a'b;c\";UID=u", "PWD=\"********\";UID=u"},
      {"PWD='it''s';UID=u", "PWD='********';UID=u"},
      {"PWD={a;b}}c};UID=u", "PWD={********};UID=u"},
      {"PWD=;UID=u", "PWD=********;UID=u"},
      {"PWD='unclosed;UID=u", "PWD='********"},
      {"Password=pa=ss;Database=d", "Password=********;Database=d"},
      // Blanks and tabs before the "=" and after it.
      {"PWD =x;UID=u", "PWD =********;UID=u"},
      {"PWD\t=x;UID=u", "PWD\t=********;UID=u"},
      {"Password \t = x", "Password \t = ********"},
      {"UID=u;\tpwd=\tx", "UID=u;\tpwd=\t********"},
      // After its close, a quoted or braced value is hidden on to the end of
      // its parameter: a driver may read those bytes as the password too.
      {"PWD=\"XX\"7777;UID=u", "PWD=\"********\";UID=u"},
      {"PWD={XX}7777;UID=u", "PWD={********};UID=u"},
      {"PWD='XX' 7777,X=1", "PWD='********',X=1"},
      {"Pwd = 'se;cret' ,X=1", "Pwd = '********',X=1"},
      // Inside a quoted value, the closing quote ends the password too.
      {"ConnectString='DSN=x;UID=u;PWD=se\"c',DisableBind=1",
       "ConnectString='DSN=x;UID=u;PWD=********',DisableBind=1"},
      {"ConnectString=\"UID=u;PWD=it's\";X=1", "ConnectString=\"UID=u;PWD=********\";X=1"},
      {"ConnectString='UID=u;PWD=it''s';X=1", "ConnectString='UID=u;PWD=********';X=1"},
      {"ConnectString='PWD=\"x\"y;UID=u'", "ConnectString='PWD=\"********\";UID=u'"},
      // Outside quotes a comma ends the password only where another
      // parameter follows it: a name, blanks, and "=".
      {"PWD=secret,DisableBind=1,StaticBind=0", "PWD=********,DisableBind=1,StaticBind=0"},
      {"PWD=secret,Disable_Bind2 =1", "PWD=********,Disable_Bind2 =1"},
      {"DisableBind=1,pwd=s3cr3t;StaticBind=0", "DisableBind=1,pwd=********;StaticBind=0"},
      {"PWD=SEKRIT4,7777", "PWD=********"},
      {"PWD=SEKRIT4,7777;UID=u", "PWD=********;UID=u"},
      {"PWD=a,b c=1;X=2", "PWD=********;X=2"},
      {"PWD=a, UID=u", "PWD=********"},
      {"PWD=a,=b;X=1", "PWD=********;X=1"},
      {"Password = a b ,PWD=c,", "Password = ********,PWD=********"},
      {"PWD=,X=1", "PWD=********,X=1"},
      // Inside a quoted value only ";" or the closing quote ends it: a comma
      // there is part of the password.
      {"ConnectString='DSN=x;PWD=se,cret;UID=u',DisableBind=1",
       "ConnectString='DSN=x;PWD=********;UID=u',DisableBind=1"},
      {"ConnectString='PWD=se,X=1;UID=u'", "ConnectString='PWD=********;UID=u'"},
      {"ConnectString=\"PWD=a,b\",PWD=c,d", "ConnectString=\"PWD=********\",PWD=********"},
      {"PWD='a,b',X=1", "PWD='********',X=1"},
      // Not password keys: a key is whole, after a separator, white space
      // or the opening quote of a quoted value.
      {"XPWD=a;PWDX=b;MyPassword=c;UID=pwd;PWD", "XPWD=a;PWDX=b;MyPassword=c;UID=pwd;PWD"},
      {"X-PWD=notsecret;My.Password=x;PWD=s", "X-PWD=notsecret;My.Password=x;PWD=********"},
      {"UID=u PWD=x;\r\nPassword=y", "UID=u PWD=********;\r\nPassword=********"},
      {"Name=O'Brien;PWD=x", "Name=O'Brien;PWD=********"},
  };
  ExpectMasked(cases, sizeof cases / sizeof cases[0]);
}

// A driver reads an ODBC connect string's attribute up to the next ";": in
// one, a comma never ends a password, nor does a quote.
TEST_F(PasswordMaskTest, InAnOdbcConnectStringAPasswordRunsToTheNextSemicolon) {
  const MaskCase cases[] = {
      {"DSN=d;PWD=a,b=c;UID=u", "DSN=d;PWD=********;UID=u"},
      {"DRIVER={x};Pwd = a,b=c", "DRIVER={x};Pwd = ********"},
      // The key that decides may come after the password, after a comma,
      // in any case, with blanks before its "=".
      {"PWD=a,b=c;dsn = d", "PWD=********;dsn = d"},
      {"PWD=a,DSN=d", "PWD=********"},
      {"Driver={SQL; Server};PWD={a;b}}c},x=1;UID=u", "Driver={SQL; Server};PWD={********};UID=u"},
      {"DSN=d;PWD='a;b',c=1;UID=u", "DSN=d;PWD='********';UID=u"},
      {"DSN=d;Desc='x;PWD=a,b=c';UID=u", "DSN=d;Desc='x;PWD=********;UID=u"},
      // Not ODBC connect strings: the host's own parameters, where a comma
      // before another key ends the password.
      {"XDSN=d;MyDriver=e;DSNX=f;PWD=a,X=1", "XDSN=d;MyDriver=e;DSNX=f;PWD=********,X=1"},
      {"ConnectString='DSN=x;PWD=a,b=c',DisableBind=1",
       "ConnectString='DSN=x;PWD=********',DisableBind=1"},
      {"ConnectString='DSN=x',PWD=secret,DisableBind=1",
       "ConnectString='DSN=x',PWD=********,DisableBind=1"},
  };
  ExpectMasked(cases, sizeof cases / sizeof cases[0]);
}

TEST_F(PasswordMaskTest, TheDialogConnectsParametersAreMaskedToo) {
  unsigned char* dialog = request.Record(DialogField::Size);
  PutPointer(dialog, DialogField::DbParm, request.Keep("UID=u;PWD=secret"));
  request.Pointer(BlockField::SecondArgument, dialog);
  SendAsBuilt(DBI_DIALOG_CONNECT);
  EXPECT_TRUE(
      SameBytes(Line("DIALOG CONNECT:") + Line("DBPARM=UID=u;PWD=********") + kTimed, SinceMark()));
}

TEST_F(PasswordMaskTest, LongParametersAreMaskedWholeWithOrWithoutMemoryForACopy) {
  std::string head = "Desc='" + std::string(1500, 'x') + "';PWD=";
  std::string tail = ";App='" + std::string(700, 'y') + "'";
  std::string expected = head + "********" + tail;
  int before = OutstandingBlocks();
  EXPECT_TRUE(SameBytes(expected, ConnectDbParm(head + std::string(900, 'p') + tail)));
  EXPECT_EQ(before, OutstandingBlocks());

  // Without a block from the host the same bytes go out in pieces.
  QxvmStubFailAllocations(1, 1);
  std::string traced = ConnectDbParm(head + "p" + tail);
  QxvmStubFailAllocations(0, 0);
  EXPECT_TRUE(SameBytes(expected, traced));
  EXPECT_EQ(before, OutstandingBlocks());
  EXPECT_EQ(0, Balance().badFrees);
  EXPECT_EQ(0, Balance().overruns);
}

// In code page 932 a trail byte may have the value of "}" or of a letter.
TEST_F(PasswordMaskTest, DoubleByteCharactersAreSteppedOverWhole) {
  const MaskCase cases[] = {
      // \x83\x7D ends in "}", which does not close the braces.
      {"PWD={a\x83\x7D"
       "b};UID=u",
       "PWD={********};UID=u"},
      {"PWD={a\x83\x7D", "PWD={********"},
      // \x83\x50 ends in "P": no key starts inside a character.
      {"K=\x83PWD=abc", "K=\x83PWD=abc"},
      {"\x83\x4E=\x83\x50;PWD=\x83\x70\x83\x58;UID=u", "\x83\x4E=\x83\x50;PWD=********;UID=u"},
  };
  ExpectMasked(cases, sizeof cases / sizeof cases[0]);
}

// A lead byte without a valid trail byte is a character alone: the ";", ","
// or blank after it still ends what stands before it.
TEST_F(PasswordMaskTest, DoubleByteLoneLeadBytesLeaveTheDelimiterAfterThemWhole) {
  ASSERT_EQ(932u, GetACP());
  const MaskCase cases[] = {
      {"UID=\x83;PWD=leak932;Host=h34", "UID=\x83;PWD=********;Host=h34"},
      {"UID=\x83,PWD=leak932,Host=h34", "UID=\x83,PWD=********,Host=h34"},
      {"UID=\x83 PWD=leak932", "UID=\x83 PWD=********"},
      {"UID=\x9F\tPWD=leak932", "UID=\x9F\tPWD=********"},
      // 0x7F and 0xFD are not trail bytes either.
      {"UID=\x83\x7F;PWD=leak932", "UID=\x83\x7F;PWD=********"},
      {"UID=\xE0\xFD;PWD=leak932", "UID=\xE0\xFD;PWD=********"},
      // Inside a value, too: the password ends where it does.
      {"PWD=ab\x83;UID=u", "PWD=********;UID=u"},
      {"PWD=ab\x83,X=1", "PWD=********,X=1"},
      {"ConnectString='PWD=a\x83',X=1", "ConnectString='PWD=********',X=1"},
      {"PWD='a\x83';UID=u", "PWD='********';UID=u"},
  };
  ExpectMasked(cases, sizeof cases / sizeof cases[0]);

  // The dialog connect's parameters the same way.
  unsigned char* dialog = request.Record(DialogField::Size);
  PutPointer(dialog, DialogField::DbParm, request.Keep("UID=\x83;PWD=leak932;Host=h34"));
  request.Pointer(BlockField::SecondArgument, dialog);
  Mark();
  SendAsBuilt(DBI_DIALOG_CONNECT);
  EXPECT_TRUE(SameBytes(
      Line("DIALOG CONNECT:") + Line("DBPARM=UID=\x83;PWD=********;Host=h34") + kTimed,
      SinceMark()));
}

// The same bytes in a single-byte code page are single characters.
TEST_F(PasswordMaskTest, SingleByteCodePageTakesEveryByteAsACharacter) {
  const MaskCase cases[] = {
      {"PWD={a\x83\x7D", "PWD={********}"},
      // A key after a character that is not a separator is no whole key.
      {"K=\x83PWD=abc", "K=\x83PWD=abc"},
  };
  ExpectMasked(cases, sizeof cases / sizeof cases[0]);
}

}  // namespace
