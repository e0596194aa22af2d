#!/usr/bin/env bash
# Starts and stops the Firebird server on loopback for the test suite.
#   fb-test-server.sh start <state-dir>   start the server, create a fresh test database, a test
#                                         user and a role; write <state-dir>/server.env
#   fb-test-server.sh stop <state-dir>    drop this run's database and stop the server when no
#                                         other test run still uses it
# The credentials are the test-only ones of tests/data/fbserver.conf. Safe to run repeatedly.
set -euo pipefail

cmd=${1:?usage: fb-test-server.sh start|stop <state-dir>}
state=${2:?usage: fb-test-server.sh start|stop <state-dir>}
here=$(cd "$(dirname "$0")" && pwd)
conf="$here/../tests/data/fbserver.conf"
conf_value() { sed -n "s/^$1=//p" "$conf"; }
SYSDBA_PW=$(conf_value FB_TEST_SYSDBA_PASSWORD)
TEST_USER=$(conf_value FB_TEST_USER)
TEST_PW=$(conf_value FB_TEST_USER_PASSWORD)
TEST_ROLE=$(conf_value FB_TEST_ROLE)

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
SECURITY_DB=/var/lib/firebird/3.0/system/security3.fdb
# Test runs that use the server; the last one to stop it stops the service.
RUNS=/tmp/vx-fbtest-runs
LOCK=/tmp/vx-fbtest.lock

isql() { isql-fb -q -b "$@"; }

server_up() { (exec 3<>/dev/tcp/127.0.0.1/3050) 2>/dev/null; }

start_service() {
  if ! server_up; then
    $SUDO service firebird3.0 start >/dev/null
    # A loaded machine may take a while to bring the server up.
    for _ in $(seq 1 600); do
      server_up && break
      sleep 0.1
    done
  fi
  server_up || { echo "Firebird server did not start" >&2; exit 1; }
}

# Makes the SYSDBA password the test one (the package may have set another at install time):
# the security database is changed with the embedded engine while the server is stopped.
ensure_sysdba_password() {
  if fbsvcmgr localhost:service_mgr user SYSDBA password "$SYSDBA_PW" info_server_version \
    >/dev/null 2>&1; then
    return
  fi
  $SUDO service firebird3.0 stop >/dev/null || true
  echo "alter user SYSDBA password '$SYSDBA_PW';" |
    $SUDO env FIREBIRD_LOCK=/tmp/vx-fbtest-lockdir isql-fb -q -b -user SYSDBA "$SECURITY_DB"
  $SUDO chown firebird:firebird "$SECURITY_DB"
  start_service
}

case "$cmd" in
start)
  command -v isql-fb >/dev/null || { echo "isql-fb missing: run tools/install-deps.sh" >&2; exit 1; }
  [ -x /etc/init.d/firebird3.0 ] || { echo "firebird3.0-server missing: run tools/install-deps.sh" >&2; exit 1; }
  mkdir -p "$state" "$RUNS"
  chmod 1777 "$RUNS" 2>/dev/null || true
  exec 9>>"$LOCK"
  chmod 0666 "$LOCK" 2>/dev/null || true
  flock 9
  start_service
  ensure_sysdba_password
  dir=$(mktemp -d /tmp/vx-fbtest.XXXXXX)
  chmod 0755 "$dir"
  $SUDO chown firebird:firebird "$dir"
  db="$dir/test.fdb"
  isql -user SYSDBA -password "$SYSDBA_PW" >/dev/null <<SQL
create database 'localhost:$db' page_size 8192 default character set UTF8;
create table PRICES (ID integer not null primary key, NAME varchar(40), PRICE numeric(18,6));
insert into PRICES values (1, 'Чай', 12.5);
commit;
SQL
  # The user lives in the server's security database, shared with other test runs that may be
  # connecting as it right now: it is made or given its password, never dropped. The role and
  # its grants belong to this run's database.
  isql -user SYSDBA -password "$SYSDBA_PW" "localhost:$db" >/dev/null <<SQL
create or alter user $TEST_USER password '$TEST_PW';
create role $TEST_ROLE;
grant $TEST_ROLE to $TEST_USER;
grant select on PRICES to role $TEST_ROLE;
commit;
SQL
  echo "$dir" >"$RUNS/$(basename "$dir")"
  cat >"$state/server.env" <<EOF
FB_TEST_DB=localhost:$db
FB_TEST_DIR=$dir
EOF
  ;;
stop)
  exec 9>>"$LOCK"
  flock 9
  if [ -f "$state/server.env" ]; then
    dir=$(sed -n 's/^FB_TEST_DIR=//p' "$state/server.env")
    if [ -n "$dir" ] && [ -d "$dir" ]; then
      if server_up; then
        echo "drop database;" |
          isql -user SYSDBA -password "$SYSDBA_PW" "localhost:$dir/test.fdb" >/dev/null 2>&1 || true
      fi
      $SUDO rm -rf "$dir"
    fi
    rm -f "$RUNS/$(basename "$dir")" "$state/server.env"
  fi
  # Runs whose folder is gone, or that started hours ago (killed runs), no longer count.
  for f in "$RUNS"/*; do
    [ -e "$f" ] || continue
    old=$(cat "$f")
    if [ ! -d "$old" ]; then
      rm -f "$f"
    elif [ -n "$(find "$f" -mmin +180)" ]; then
      $SUDO rm -rf "$old"
      rm -f "$f"
    fi
  done
  if [ -z "$(ls -A "$RUNS" 2>/dev/null)" ]; then
    $SUDO service firebird3.0 stop >/dev/null || true
  fi
  ;;
*)
  echo "usage: fb-test-server.sh start|stop <state-dir>" >&2
  exit 2
  ;;
esac
