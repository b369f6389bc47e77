# The headings help2man writes, in Spanish; the usage line it does not read (the synopsis says it).
s/^\.SH NAME$/.SH NOMBRE/
s/^\.SH SYNOPSIS$/.SH SINOPSIS/
s/^\.SH DESCRIPTION$/.SH DESCRIPCIÓN/
s/^\.SH OPTIONS$/.SH OPCIONES/
s/^\.SH FILES$/.SH ARCHIVOS/
s/^\.SH ENVIRONMENT$/.SH ENTORNO/
s/^\.SH "SEE ALSO"$/.SH "VÉASE TAMBIÉN"/
s/^\.SH AUTHOR$/.SH AUTOR/
s/"User Commands"$/"Zelto HCM"/
/^\.\\" DO NOT MODIFY THIS FILE!/d
/^Uso: /d
s/^\(\.TH .*"\)January /\1enero de /
s/^\(\.TH .*"\)February /\1febrero de /
s/^\(\.TH .*"\)March /\1marzo de /
s/^\(\.TH .*"\)April /\1abril de /
s/^\(\.TH .*"\)May /\1mayo de /
s/^\(\.TH .*"\)June /\1junio de /
s/^\(\.TH .*"\)July /\1julio de /
s/^\(\.TH .*"\)August /\1agosto de /
s/^\(\.TH .*"\)September /\1septiembre de /
s/^\(\.TH .*"\)October /\1octubre de /
s/^\(\.TH .*"\)November /\1noviembre de /
s/^\(\.TH .*"\)December /\1diciembre de /
# No hyphenation: groff would break Spanish words by English rules.
/^\.TH /a .nh
