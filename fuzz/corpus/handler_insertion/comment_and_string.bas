Sub S()
    ' End Sub in a comment
    t = "End Sub"
End Sub
