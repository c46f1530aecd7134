VERSION 5.00
Begin VB.Form frmOrder
   Caption = "Order"
   Begin VB.CommandButton cmdOk
      Caption = "OK"
   End
End
Attribute VB_Name = "frmOrder"
Private Sub cmdOk_Click()
    Unload Me
End Sub
