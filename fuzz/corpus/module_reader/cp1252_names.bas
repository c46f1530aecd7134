Sub Grьяe()
    MsgBox "Cafй Ц А"
End Sub
