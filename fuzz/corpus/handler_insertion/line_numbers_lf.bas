Sub Numbered()
10 Dim a
20 a = 1
End Sub
