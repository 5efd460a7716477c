// A site with every field set, for the tests that pin the site record's texts.
#pragma once

#include "sites/site.h"

namespace sk::test {

// Every field set: escapes, a byte outside UTF-8 (written as it reads, in Windows-1252) and
// the widest numbers, so the text shows each key and each kind of value as it is written.
inline Site every_field_site() {
  Site s;
  s.id = "id-1";
  s.name = "caf\xe9 \"A\\B\"";
  s.localPath = "/srv/www/\x01\b\f\n\r\t";
  s.host = "ftp.example.test";
  s.port = 65535;
  s.user = "ü/u";
  s.remotePath = "/htdocs";
  s.passive = true;
  s.exclude = {"*.log", "cache/"};
  s.webUrl = "https://example.test/";
  s.uploadOnSave = true;
  s.hasPassword = true;
  s.source = "dreamweaver";
  s.logins = {Login{"l1", "Admin", "https://example.test/admin", "root", "n\xfc", true},
              Login{"l2", "", "", "", "", false}};
  s.connections = 255;
  s.group = "Kunden";
  return s;
}

}  // namespace sk::test
