# Sourced by the fixture scripts: stamps set on the Linux side, where names may hold any character.
# Every stamp is set in UTC, so what the tests expect does not depend on the machine's time zone.
export TZ=UTC
fine="2010-06-15 08:30:00"
# stamp PATH WRITE [ACCESS]: the last-write time (Wine shows it as the creation time too) and the
# last-access time, which is the write time unless given.
stamp() { touch -h -d "$2" "$1"; touch -h -a -d "${3:-$2}" "$1"; }
